// Hit-testing and coordinate conversion in nested views.
#include <gtest/gtest.h>

#include "interface/View.h"
#include "interface/Window.h"

namespace {

// A window at (100, 80) like the game's, holding
//   outer  (10, 20)-(109, 119)
//     inner  (5, 5)-(49, 49)        in outer
//       deep   (10, 10)-(19, 19)    in inner
//     late   (40, 40)-(89, 89)      in outer, added after inner: lies on top of it
//   edge   (-2, 200)-(221, 221)     reaches beyond the window on three sides
struct Tree {
    BWindow* window = new BWindow(BRect(100, 80, 319, 559), "geometry", B_TITLED_WINDOW, 0);
    BView* outer = new BView(BRect(10, 20, 109, 119), "outer", B_FOLLOW_NONE, 0);
    BView* inner = new BView(BRect(5, 5, 49, 49), "inner", B_FOLLOW_ALL_SIDES, 0);
    BView* deep = new BView(BRect(10, 10, 19, 19), "deep", 2, 0);
    BView* late = new BView(BRect(40, 40, 89, 89), "late", B_FOLLOW_NONE, 0);
    BView* edge = new BView(BRect(-2, 200, 221, 221), "edge", B_FOLLOW_NONE, 0);

    Tree()
    {
        window->AddChild(outer);
        outer->AddChild(inner);
        inner->AddChild(deep);
        outer->AddChild(late);
        window->AddChild(edge);
    }
    ~Tree() { window->Quit(); }  // never shown: deleted at once, with its views
};

}  // namespace

TEST(ViewGeometry, PressFindsTheDeepestViewOnTop)
{
    Tree tree;
    struct Case {
        const char* name;
        BPoint where;      // window coordinates
        const char* view;  // nullptr: no view
    };
    const Case kCases[] = {
        {"outside every view", BPoint(5, 5), nullptr},
        {"outer's top-left pixel", BPoint(10, 20), "outer"},
        {"inner's top-left pixel", BPoint(15, 25), "inner"},
        {"deep, two levels down", BPoint(25, 35), "deep"},
        {"deep's bottom-right pixel (edges included)", BPoint(34, 44), "deep"},
        {"just past deep", BPoint(35, 45), "inner"},
        {"overlap of inner and the later sibling", BPoint(52, 62), "late"},
        {"inner only", BPoint(49, 59), "inner"},
        {"outer's bottom-right pixel", BPoint(109, 119), "outer"},
        {"just past outer", BPoint(110, 120), nullptr},
        {"part of edge inside the window", BPoint(0, 210), "edge"},
        {"outside the window bounds", BPoint(-1, 210), nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BView* hit = tree.window->FindView(c.where);
        if (c.view == nullptr) {
            EXPECT_EQ(hit, nullptr) << hit->Name();
        } else {
            EXPECT_EQ(hit, tree.window->FindView(c.view));
        }
    }

    tree.late->Hide();
    EXPECT_EQ(tree.window->FindView(BPoint(52, 62)), tree.inner) << "a hidden view is not hit";
    tree.inner->Hide();
    EXPECT_EQ(tree.window->FindView(BPoint(25, 35)), tree.outer) << "nor what lies in it";
}

TEST(ViewGeometry, ConversionsRoundTripThroughParentWindowAndScreen)
{
    Tree tree;
    EXPECT_EQ(tree.deep->Bounds(), BRect(0, 0, 9, 9));
    EXPECT_EQ(tree.deep->ConvertToParent(BPoint(1, 2)), BPoint(11, 12));
    EXPECT_EQ(tree.deep->ConvertFromParent(BPoint(11, 12)), BPoint(1, 2));
    EXPECT_EQ(tree.deep->ConvertToWindow(BPoint(0, 0)), BPoint(25, 35));
    EXPECT_EQ(tree.deep->ConvertFromWindow(BPoint(25, 35)), BPoint(0, 0));
    EXPECT_EQ(tree.deep->ConvertToScreen(BPoint(0, 0)), BPoint(125, 115));
    EXPECT_EQ(tree.deep->ConvertFromScreen(BPoint(125, 115)), BPoint(0, 0));
    EXPECT_EQ(tree.deep->ConvertToScreen(tree.deep->Bounds()), BRect(125, 115, 134, 124));
    EXPECT_EQ(tree.late->ConvertFromScreen(BRect(150, 140, 160, 150)), BRect(0, 0, 10, 10));

    tree.window->MoveTo(0, 0);
    EXPECT_EQ(tree.deep->ConvertToScreen(BPoint(0, 0)), BPoint(25, 35));
    tree.window->MoveBy(-50, 30);
    EXPECT_EQ(tree.window->Frame(), BRect(-50, 30, 169, 509));
    EXPECT_EQ(tree.window->Bounds(), BRect(0, 0, 219, 479));
    EXPECT_EQ(tree.deep->ConvertToScreen(BPoint(0, 0)), BPoint(-25, 65));

    // Moving a view moves everything it holds.
    tree.inner->MoveBy(1, 1);
    EXPECT_EQ(tree.deep->ConvertToWindow(BPoint(0, 0)), BPoint(26, 36));
    EXPECT_EQ(tree.window->FindView(BPoint(26, 36)), tree.deep);
}

TEST(ViewGeometry, TreeKeepsOrderOwnershipAndNames)
{
    Tree tree;
    EXPECT_EQ(tree.window->CountChildren(), 2);
    EXPECT_EQ(tree.window->ChildAt(0), tree.outer);
    EXPECT_EQ(tree.window->ChildAt(2), nullptr);
    EXPECT_EQ(tree.window->ChildAt(-1), nullptr);
    EXPECT_EQ(tree.outer->ChildAt(1), tree.late);
    EXPECT_EQ(tree.deep->Parent(), tree.inner);
    EXPECT_EQ(tree.outer->Parent(), nullptr);
    EXPECT_EQ(tree.deep->Window(), tree.window);
    EXPECT_EQ(tree.window->FindView("deep"), tree.deep);
    EXPECT_EQ(tree.window->FindView("nobody"), nullptr);
    EXPECT_EQ(tree.window->FindView(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(tree.deep->ResizingMode(), 2u);

    // A view that has a parent is refused elsewhere, and a view cannot hold its ancestor.
    tree.late->AddChild(tree.deep);
    EXPECT_EQ(tree.deep->Parent(), tree.inner);
    tree.deep->AddChild(tree.outer);
    EXPECT_EQ(tree.deep->CountChildren(), 0);

    // Removing hands ownership back; the view no longer belongs to the window.
    ASSERT_TRUE(tree.outer->RemoveChild(tree.inner));
    EXPECT_EQ(tree.inner->Window(), nullptr);
    EXPECT_EQ(tree.deep->Window(), nullptr);
    EXPECT_EQ(tree.window->FindView("deep"), nullptr);
    EXPECT_FALSE(tree.outer->RemoveChild(tree.inner));
    delete tree.inner;  // takes deep with it
}
