// One tile in a window of its own: its colours and edges read back from the
// pixels, the redraw it skips, and the click it posts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/Message.h"
#include "headless_fixture.h"
#include "interface/InterfaceDefs.h"
#include "interface/Window.h"
#include "render/Surface.h"
#include "ui/messages.h"
#include "ui/stein.h"

namespace {

constexpr rgb_color kLight = {220, 220, 220, 255};
constexpr rgb_color kDark = {10, 10, 10, 255};

rgb_color Mean(rgb_color a, rgb_color b)
{
    return {uint8((a.red + b.red) / 2), uint8((a.green + b.green) / 2), uint8((a.blue + b.blue) / 2), 255};
}

// What the tile's pixel (px, py) must be: the block colour, then the four
// edges in their order where the mask has no neighbour.
rgb_color Expected(rgb_color block, int32 mask, int px, int py)
{
    rgb_color pixel = block;
    if ((mask & 1) == 0 && py == 0 && px <= 21)
        pixel = Mean(kLight, pixel);
    if ((mask & 2) == 0 && py == 21 && px <= 21)
        pixel = kDark;
    if ((mask & 4) == 0 && px == 0 && py <= 21)
        pixel = Mean(kLight, pixel);
    if ((mask & 8) == 0 && px == 21 && py <= 21)
        pixel = kDark;
    return pixel;
}

// Keeps the clicks its tile posts.
class TileWindow : public BWindow {
public:
    TileWindow(int column, int row) : BWindow(BRect(200, 200, 229, 229), "tile", B_TITLED_WINDOW, 0)
    {
        tile = new Stein(BRect(0, 0, 22, 22), column, row);
        AddChild(tile);
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kTileClicked) {
            BPoint cell(-1, -1);
            message->FindPoint("Posi", &cell);
            clicks.push_back(cell);
            return;
        }
        BWindow::MessageReceived(message);
    }

    Stein* tile;
    std::vector<BPoint> clicks;
};

class SteinTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ASSERT_TRUE(Session().Start());
        window = new TileWindow(9, 19);
        window->Show();
        ASSERT_TRUE(Idle());
    }

    void Hand(int farbe, int nachbarn)
    {
        window->Lock();
        window->tile->SetFarbe(farbe, nachbarn);
        window->Unlock();
        ASSERT_TRUE(Idle());
    }

    // The first pixel of the 23 x 23 frame that differs, or "".
    std::string Compare(rgb_color block, int32 mask)
    {
        for (int py = 0; py <= 22; py++) {
            for (int px = 0; px <= 22; px++) {
                rgb_color seen = Display().PixelAt(window->DisplayId(), px, py);
                rgb_color wanted = Expected(block, mask, px, py);
                if (seen.red != wanted.red || seen.green != wanted.green || seen.blue != wanted.blue)
                    return "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ")";
            }
        }
        return "";
    }

    TileWindow* window = nullptr;
};

TEST_F(SteinTest, ColoursAndEdgesByMask)
{
    const struct {
        const char* name;
        int farbe;
        int32 mask;
        rgb_color block;
    } kCases[] = {
        {"isolated red: four edges", 1, 0, {255, 0, 0, 255}},
        {"green surrounded: no edges", 2, 15, {100, 200, 0, 255}},
        {"blue with a neighbour above", 3, 1, {50, 0, 200, 255}},
        {"orange with one below", 4, 2, {255, 180, 0, 255}},
        {"purple with one to the left", 5, 4, {192, 0, 220, 255}},
        {"red with one to the right", 1, 8, {255, 0, 0, 255}},
        {"green in a column", 2, 1 | 2, {100, 200, 0, 255}},
        {"blue in a row", 3, 4 | 8, {50, 0, 200, 255}},
        {"an empty cell is plain grey", 0, 15, {192, 192, 192, 255}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Hand(c.farbe, c.mask);
        EXPECT_EQ(Compare(c.block, c.mask), "");
    }
}

TEST_F(SteinTest, AFreshTileIsGreyWithoutEdges)
{
    EXPECT_EQ(Compare({192, 192, 192, 255}, 15), "");
    EXPECT_EQ(window->tile->farbe, 0);
    EXPECT_EQ(window->tile->nachbarn, 15);
}

TEST_F(SteinTest, TheSamePairDrawsNothing)
{
    Hand(3, 5);
    const int64 presents = Display().PresentCount();
    Hand(3, 5);
    EXPECT_EQ(Display().PresentCount(), presents);
    // The mask alone changing redraws.
    Hand(3, 6);
    EXPECT_GT(Display().PresentCount(), presents);
    EXPECT_EQ(Compare({50, 0, 200, 255}, 6), "");
}

TEST_F(SteinTest, AnUnknownCodeKeepsTheColourButTakesTheMask)
{
    Hand(2, 0);
    Hand(7, 15);
    EXPECT_EQ(window->tile->farbe, 7);
    EXPECT_EQ(Compare({100, 200, 0, 255}, 15), "");
    Hand(-1, 0);
    EXPECT_EQ(Compare({100, 200, 0, 255}, 0), "");
}

double Luminance(rgb_color color)
{
    auto linear = [](uint8 channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double Contrast(rgb_color a, rgb_color b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The keyboard's frame, on every cell colour and over every edge set: a
// one-pixel square (2, 2)-(19, 19) in one colour that stands out, the rest of
// the tile as drawn without it; hidden again, the tile is exactly as before.
TEST_F(SteinTest, TheFocusFrameStandsOutOnEveryColour)
{
    const rgb_color kBlocks[6] = {
        {192, 192, 192, 255},
        {255, 0, 0, 255},
        {100, 200, 0, 255},
        {50, 0, 200, 255},
        {255, 180, 0, 255},
        {192, 0, 220, 255},
    };
    for (int farbe = 0; farbe <= 5; farbe++) {
        for (int32 mask : {0, 15, 5}) {
            SCOPED_TRACE("colour " + std::to_string(farbe) + ", mask " + std::to_string(mask));
            Hand(farbe, mask);
            window->Lock();
            window->tile->SetFocusFrame(true);
            window->Unlock();
            ASSERT_TRUE(Idle());
            const rgb_color frame = Display().PixelAt(window->DisplayId(), 2, 2);
            EXPECT_GE(Contrast(frame, kBlocks[farbe]), 4.5);
            for (int py = 0; py <= 22; py++) {
                for (int px = 0; px <= 22; px++) {
                    const bool onFrame
                        = px >= 2 && px <= 19 && py >= 2 && py <= 19 && (px == 2 || px == 19 || py == 2 || py == 19);
                    const rgb_color wanted = onFrame ? frame : Expected(kBlocks[farbe], mask, px, py);
                    const rgb_color seen = Display().PixelAt(window->DisplayId(), px, py);
                    ASSERT_TRUE(seen.red == wanted.red && seen.green == wanted.green && seen.blue == wanted.blue)
                        << "pixel (" << px << ", " << py << ")";
                }
            }
            window->Lock();
            window->tile->SetFocusFrame(false);
            window->Unlock();
            ASSERT_TRUE(Idle());
            EXPECT_EQ(Compare(kBlocks[farbe], mask), "");
        }
    }
}

// What a person with a colour vision deficiency sees of a colour: the
// simulations of Machado, Oliveira and Fernandes (2009) at full severity.
rgb_color Simulated(const double (&matrix)[3][3], rgb_color color)
{
    const double in[3] = {double(color.red), double(color.green), double(color.blue)};
    uint8 out[3];
    for (int row = 0; row < 3; row++) {
        const double value = matrix[row][0] * in[0] + matrix[row][1] * in[1] + matrix[row][2] * in[2];
        out[row] = uint8(std::clamp(std::lround(value), 0L, 255L));
    }
    return {out[0], out[1], out[2], 255};
}

TEST_F(SteinTest, TheFiveSymbolsDifferInShapeUnderEverySimulation)
{
    struct Simulation {
        const char* name;
        double matrix[3][3];
    };
    const Simulation kSimulations[] = {
        {"protanopia",
         {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}},
        {"deuteranopia",
         {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}},
        {"tritanopia",
         {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}},
    };
    // Each tile as drawn, a block inside its group (no edges) with its symbol.
    std::vector<std::vector<rgb_color>> tiles;
    for (int farbe = 1; farbe <= 5; farbe++) {
        Hand(farbe, 15);
        window->Lock();
        window->tile->SetSymbol(true);
        window->Unlock();
        ASSERT_TRUE(Idle());
        std::vector<rgb_color> pixels;
        for (int py = 0; py < 22; py++)
            for (int px = 0; px < 22; px++)
                pixels.push_back(Display().PixelAt(window->DisplayId(), px, py));
        tiles.push_back(pixels);
    }
    for (const Simulation& simulation : kSimulations) {
        SCOPED_TRACE(simulation.name);
        // The shape as that player sees it: the pixels that stand out from
        // the block's own colour.
        std::vector<std::vector<bool>> shapes;
        for (const auto& tile : tiles) {
            const rgb_color block = Simulated(simulation.matrix, tile[0]);
            std::vector<bool> shape;
            for (rgb_color pixel : tile) {
                const rgb_color seen = Simulated(simulation.matrix, pixel);
                const double distance
                    = std::hypot(seen.red - block.red, seen.green - block.green, seen.blue - block.blue);
                shape.push_back(distance > 100);
            }
            EXPECT_GE(std::count(shape.begin(), shape.end(), true), 24)
                << "the symbol of colour " << shapes.size() + 1 << " hardly shows";
            shapes.push_back(shape);
        }
        for (size_t a = 0; a < shapes.size(); a++) {
            for (size_t b = a + 1; b < shapes.size(); b++) {
                int differing = 0;
                for (size_t i = 0; i < shapes[a].size(); i++)
                    differing += shapes[a][i] != shapes[b][i];
                EXPECT_GE(differing, 20) << "colours " << a + 1 << " and " << b + 1 << " look alike";
            }
        }
    }
}

TEST_F(SteinTest, WithoutSymbolsATileIsAsItWasAndAnEmptyCellHasNone)
{
    for (int farbe = 0; farbe <= 5; farbe++) {
        SCOPED_TRACE("colour " + std::to_string(farbe));
        Hand(farbe, 5);
        window->Lock();
        window->tile->SetSymbol(true);
        window->Unlock();
        ASSERT_TRUE(Idle());
        if (farbe == 0) {
            EXPECT_EQ(Compare(rgb_color{192, 192, 192, 255}, 5), "") << "an empty cell shows no symbol";
        }
        window->Lock();
        window->tile->SetSymbol(false);
        window->Unlock();
        ASSERT_TRUE(Idle());
        const rgb_color kBlocks[6] = {
            {192, 192, 192, 255},
            {255, 0, 0, 255},
            {100, 200, 0, 255},
            {50, 0, 200, 255},
            {255, 180, 0, 255},
            {192, 0, 220, 255},
        };
        EXPECT_EQ(Compare(kBlocks[farbe], 5), "");
    }
}

TEST_F(SteinTest, EveryPressPostsOneClickWithTheCell)
{
    const BPoint corner = window->Frame().LeftTop();
    const struct {
        BPoint where;
        uint32 buttons;
    } kPresses[] = {
        {BPoint(0, 0), B_PRIMARY_MOUSE_BUTTON},
        {BPoint(21, 21), B_SECONDARY_MOUSE_BUTTON},
        {BPoint(11, 3), B_TERTIARY_MOUSE_BUTTON},
        {BPoint(11, 3), B_PRIMARY_MOUSE_BUTTON},
    };
    for (const auto& press : kPresses)
        ASSERT_TRUE(Display().InjectPress(corner + press.where, press.buttons));
    ASSERT_TRUE(Idle());
    window->Lock();
    ASSERT_EQ(window->clicks.size(), 4u);
    for (BPoint cell : window->clicks)
        EXPECT_EQ(cell, BPoint(9, 19));
    window->Unlock();
}

// A tile that draws its look line by line on every repaint, never from a look
// kept ready.
class DirectStein : public Stein {
public:
    using Stein::Stein;
    void Draw(BRect) override
    {
        DrawLook();
        if (focusFrame)
            DrawFocusFrame();
    }
};

// Two neighbouring tiles that paint from ready looks, and at a distance the
// same two drawn directly.
class TwoPairsWindow : public BWindow {
public:
    TwoPairsWindow() : BWindow(BRect(200, 200, 309, 229), "tiles", B_TITLED_WINDOW, 0)
    {
        ready[0] = new Stein(BRect(0, 0, 22, 22), 0, 0);
        ready[1] = new Stein(BRect(22, 0, 44, 22), 1, 0);
        direct[0] = new DirectStein(BRect(kDirectLeft, 0, kDirectLeft + 22, 22), 0, 0);
        direct[1] = new DirectStein(BRect(kDirectLeft + 22, 0, kDirectLeft + 44, 22), 1, 0);
        for (Stein* tile : {ready[0], ready[1], direct[0], direct[1]})
            AddChild(tile);
    }

    static constexpr int32 kDirectLeft = 60;
    Stein* ready[2];
    Stein* direct[2];
};

class ReadyLookTest : public HeadlessTest, public ::testing::WithParamInterface<int32> {};

// Every look (colour x mask x symbol) painted from the ready looks is the same,
// byte for byte, as the one drawn line by line: the left tile takes each look in
// turn while its neighbour, which overlaps its last column, takes another.
TEST_P(ReadyLookTest, EveryLookIsTheOneDrawnLineByLine)
{
    const int32 scale = GetParam();
    Display().SetScale(scale);
    ASSERT_TRUE(Session().Start());
    auto* window = new TwoPairsWindow;
    window->Show();
    ASSERT_TRUE(Idle());

    struct Look {
        int farbe;
        int mask;
        bool symbol;
        bool focus;
    };
    std::vector<Look> looks;
    for (int farbe = 0; farbe <= 5; farbe++)
        for (int mask = 0; mask <= 15; mask++)
            for (bool symbol : {false, true})
                looks.push_back({farbe, mask, symbol, farbe == 3 && mask == 5});
    // An unknown code keeps the colour before it, which no ready look holds.
    looks.push_back({9, 6, true, false});

    for (size_t index = 0; index < looks.size(); index++) {
        const Look& look = looks[index];
        const Look& other = looks[(index * 7 + 3) % looks.size()];
        SCOPED_TRACE("colour " + std::to_string(look.farbe) + ", mask " + std::to_string(look.mask)
                     + (look.symbol ? ", symbol" : ""));
        window->Lock();
        for (Stein* const* pair : {window->ready, window->direct}) {
            pair[0]->SetSymbol(look.symbol);
            pair[0]->SetFocusFrame(look.focus);
            pair[0]->SetFarbe(look.farbe, look.mask);
            pair[1]->SetSymbol(other.symbol);
            pair[1]->SetFarbe(other.farbe, other.mask);
        }
        window->Unlock();
        ASSERT_TRUE(Idle());

        const Surface pixels = Display().Snapshot(window->DisplayId());
        ASSERT_EQ(pixels.Width(), 110 * scale);
        const int32 width = 45 * scale;
        int32 differing = -1;
        for (int32 y = 0; y < 23 * scale && differing < 0; y++) {
            const uint32* row = pixels.Bits() + size_t(y) * size_t(pixels.Width());
            if (std::memcmp(row, row + TwoPairsWindow::kDirectLeft * scale, size_t(width) * 4) != 0)
                differing = y;
        }
        EXPECT_EQ(differing, -1) << "first row that differs, in pixels of scale " << scale;
    }
}

INSTANTIATE_TEST_SUITE_P(AtScales, ReadyLookTest, ::testing::Values(1, 2));

}  // namespace
