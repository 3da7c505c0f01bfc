/*
 * Pins the form's geometry, fonts and tab order as numbers, without opening a window. LayoutForm
 * takes a density and the measured height of the text: the density sets the font height, while the
 * text height scales the control rectangles and the client area. The design values are 120 and 16,
 * at which the layout table comes out unscaled. CentredOrigin is checked apart from the form, on
 * plain screen and window sizes.
 */
#include "layout/form_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::layout {
namespace {

using Id = ControlId;

TEST(FormLayoutTest, DesignDensityGivesTheLayoutTableUnchanged) {
  const FormLayout form = LayoutForm(120, 16);
  EXPECT_EQ(form.font_height, 13);
  EXPECT_EQ(form.client_width, 463);
  EXPECT_EQ(form.client_height, 207);
  struct Row {
    Id id;
    const char* name;
    const char* text;
    Rect rect;
  };
  const Row table[] = {
      {Id::kLabel1, "Label1", "Original DXF File", {16, 16, 100, 16}},
      {Id::kEdit1, "Edit1", "", {16, 40, 321, 24}},
      {Id::kButton2, "Button2", "Browse", {360, 40, 81, 25}},
      {Id::kLabel2, "Label2", "New DXF File", {16, 72, 81, 16}},
      {Id::kEdit2, "Edit2", "", {16, 96, 321, 24}},
      {Id::kButton3, "Button3", "Browse", {360, 96, 81, 25}},
      {Id::kLabel3, "Label3", "", {16, 136, 3, 16}},
      {Id::kButton1, "Button1", "Collapse", {16, 160, 89, 33}},
      {Id::kButton5, "Button5", "Close", {136, 160, 81, 33}},
      {Id::kButton4, "Button4", "Help", {352, 160, 89, 33}},
  };
  // Looking a control up by its id must give the entry that carries the same id, so the order of
  // the stored controls has to agree with the ids.
  for (const Row& row : table) {
    const ControlLayout& control = form[row.id];
    EXPECT_EQ(control.id, row.id);
    EXPECT_EQ(std::string(control.name), row.name);
    EXPECT_EQ(std::string(control.text), row.text) << row.name;
    EXPECT_EQ(control.rect, row.rect) << row.name;
  }
}

TEST(FormLayoutTest, TabOrderLeavesTheBottomRowsVisualOrder) {
  // Tab goes from Collapse to the two Browse buttons, then to Help (Button4) before Close
  // (Button5), although Close stands to the left of Help.
  const std::array<Id, 7> expected = {Id::kEdit1,   Id::kEdit2,   Id::kButton1, Id::kButton2,
                                      Id::kButton3, Id::kButton4, Id::kButton5};
  EXPECT_EQ(LayoutForm(120, 16).TabOrder(), expected);
  EXPECT_EQ(LayoutForm(96, 13).TabOrder(), expected);
  for (Id label : {Id::kLabel1, Id::kLabel2, Id::kLabel3}) {
    // -1 marks a control that Tab never reaches.
    EXPECT_EQ(LayoutForm(120, 16)[label].tab_order, -1);
  }
}

TEST(FormLayoutTest, FontHeightFollowsTheDensityRoundedToTheNearestPixel) {
  const struct {
    int ppi;
    int font_height;
  } cases[] = {{96, 10}, {120, 13}, {144, 16}, {192, 21}, {72, 8}, {240, 26}};
  // The design height of 13 is scaled by ppi / 120: 96 gives 10.4, so 10, and 144 gives 15.6, so
  // 16.
  for (const auto& c : cases) EXPECT_EQ(ScaledFontHeight(c.ppi), c.font_height) << c.ppi;
}

// Each edge is scaled and rounded on its own, so a width is the difference of two rounded edges.
TEST(FormLayoutTest, OtherTextHeightsScaleEveryEdgeAndTheClientArea) {
  struct Case {
    int ppi;
    int text_height;
    int client_width, client_height;
    Rect edit1, button2, button4, label3;
  };
  // Button2 at text height 13: left 360 × 13/16 = 292.5 becomes 293, right 441 × 13/16 = 358.3
  // becomes 358, so the width is 65, where scaling 81 by itself would give 66. Edit heights break
  // the edge rule: they are the text height plus 8, so 21, 28 and 23 here.
  const Case cases[] = {
      // 96 ppi, "0" 13 high: × 13/16.
      {96,
       13,
       376,
       168,
       {13, 33, 261, 21},
       {293, 33, 65, 20},
       {286, 130, 72, 27},
       {13, 111, 2, 13}},
      // 144 ppi, "0" 20 high: × 20/16.
      {144,
       20,
       579,
       259,
       {20, 50, 401, 28},
       {450, 50, 101, 31},
       {440, 200, 111, 41},
       {20, 170, 4, 20}},
      // 120 ppi but a substitute face whose "0" is 15 high: the text height alone decides.
      {120,
       15,
       434,
       194,
       {15, 38, 301, 23},
       {338, 38, 75, 23},
       {330, 150, 83, 31},
       {15, 128, 3, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ppi << " ppi, text height " << c.text_height);
    const FormLayout form = LayoutForm(c.ppi, c.text_height);
    EXPECT_EQ(form.client_width, c.client_width);
    EXPECT_EQ(form.client_height, c.client_height);
    EXPECT_EQ(form[Id::kEdit1].rect, c.edit1);
    EXPECT_EQ(form[Id::kButton2].rect, c.button2);
    EXPECT_EQ(form[Id::kButton4].rect, c.button4);
    EXPECT_EQ(form[Id::kLabel3].rect, c.label3);
    EXPECT_EQ(form[Id::kEdit2].rect.height, c.edit1.height) << "both boxes follow the font";
  }
}

TEST(FormLayoutTest, AnotherDensityWithTheDesignTextHeightKeepsTheTable) {
  // Just the density differs from the design, so the font shrinks while the rectangles stay: their
  // factor is 16/16.
  const FormLayout form = LayoutForm(96, 16);
  EXPECT_EQ(form.font_height, 10);
  EXPECT_EQ(form.client_width, 463);
  EXPECT_EQ(form.client_height, 207);
  EXPECT_EQ(form[Id::kButton4].rect, (Rect{352, 160, 89, 33}));
}

TEST(FormLayoutTest, CentringUsesTheOuterSizeRoundsDownAndStaysOnScreen) {
  // (1024 - 471) / 2 = 276.5 gives 276, and (768 - 239) / 2 = 264.5 gives 264.
  EXPECT_EQ(CentredOrigin(1024, 768, 471, 239), (Point{276, 264}));
  EXPECT_EQ(CentredOrigin(1025, 769, 472, 238), (Point{276, 265}));
  // The window is larger than the screen both ways; the negative origin is raised to 0, which
  // keeps its top left corner visible.
  EXPECT_EQ(CentredOrigin(400, 200, 471, 239), (Point{0, 0}));
}

}  // namespace
}  // namespace vantrel::layout
