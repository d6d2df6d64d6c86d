// A GTK 3 window of the game's size with one label: what a small program of
// the desktop's own toolkit costs on the same compositor (peak memory, start
// to its first buffer), measured from outside like the game.
#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "gtk hello");
    gtk_window_set_default_size(GTK_WINDOW(window), 220, 480);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_add(GTK_CONTAINER(window), gtk_label_new("Hello"));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
