// What a small toolkit program costs on the same compositor: a GTK 3 window of
// the game's size (220 x 480, not resizable) that paints itself grey and, on
// every press, flips a 20 x 20 square under the pointer between dark and light.
// It reports nothing itself; bench/run-wayland-bench watches it from outside.
#include <gtk/gtk.h>

namespace {

struct Square {
    double x = -100;
    double y = -100;
    bool dark = false;
};

gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    const auto* square = static_cast<const Square*>(data);
    cairo_set_source_rgb(cr, 216 / 255.0, 216 / 255.0, 216 / 255.0);
    cairo_paint(cr);
    const double level = square->dark ? 80 / 255.0 : 216 / 255.0;
    cairo_set_source_rgb(cr, level, level, level);
    cairo_rectangle(cr, square->x - 10, square->y - 10, 20, 20);
    cairo_fill(cr);
    return FALSE;
}

gboolean Press(GtkWidget* area, GdkEventButton* event, gpointer data)
{
    auto* square = static_cast<Square*>(data);
    square->x = event->x;
    square->y = event->y;
    square->dark = !square->dark;
    gtk_widget_queue_draw_area(area, int(event->x) - 10, int(event->y) - 10, 20, 20);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    Square square;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "hello");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, 220, 480);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(area, "draw", G_CALLBACK(Draw), &square);
    g_signal_connect(area, "button-press-event", G_CALLBACK(Press), &square);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
