/*
 * Builds the main window's geometry from one design table. A caller takes the font height from
 * ScaledFontHeight, measures "0" in that font and passes the result to LayoutForm, which returns a
 * scaled copy of the table. CentredOrigin then places the window; no call leaves state behind.
 */
#include "layout/form_layout.h"

#include <algorithm>

namespace vantrel::layout {
namespace {

// The window at the design density: the layout table.
constexpr int kDesignClientWidth = 463;
constexpr int kDesignClientHeight = 207;

// Rows stand in ControlId order, because FormLayout's operator[] uses the id as an index. The tab
// orders other than -1 are 0 to 6, once each, and fill TabOrder's seven slots.
constexpr std::array<ControlLayout, kControlCount> kDesign = {{
    {ControlId::kLabel1, ControlKind::kLabel, "Label1", "Original DXF File", {16, 16, 100, 16}, -1},
    {ControlId::kEdit1, ControlKind::kEdit, "Edit1", "", {16, 40, 321, 24}, 0},
    {ControlId::kButton2, ControlKind::kButton, "Button2", "Browse", {360, 40, 81, 25}, 3},
    {ControlId::kLabel2, ControlKind::kLabel, "Label2", "New DXF File", {16, 72, 81, 16}, -1},
    {ControlId::kEdit2, ControlKind::kEdit, "Edit2", "", {16, 96, 321, 24}, 1},
    {ControlId::kButton3, ControlKind::kButton, "Button3", "Browse", {360, 96, 81, 25}, 4},
    {ControlId::kLabel3, ControlKind::kLabel, "Label3", "", {16, 136, 3, 16}, -1},
    {ControlId::kButton1, ControlKind::kButton, "Button1", "Collapse", {16, 160, 89, 33}, 2},
    {ControlId::kButton5, ControlKind::kButton, "Button5", "Close", {136, 160, 81, 33}, 6},
    {ControlId::kButton4, ControlKind::kButton, "Button4", "Help", {352, 160, 89, 33}, 5},
}};

// value × numerator / denominator, rounded to the nearest integer (halves away from zero).
int MulDiv(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  // Half the denominator added before the truncating division rounds it: 13 × 96 / 120 gives (1248
  // + 60) / 120 = 10.
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : -((-product + half) / denominator));
}

}  // namespace

std::array<ControlId, 7> FormLayout::TabOrder() const {
  std::array<ControlId, 7> order{};
  for (const ControlLayout& control : controls) {
    if (control.tab_order >= 0) order[control.tab_order] = control.id;
  }
  return order;
}

int ScaledFontHeight(int pixels_per_inch) {
  return MulDiv(kDesignFontHeight, pixels_per_inch, kDesignPixelsPerInch);
}

int EditHeight(int text_height) { return text_height + 8; }

FormLayout LayoutForm(int pixels_per_inch, int text_height) {
  FormLayout form;
  form.font_height = ScaledFontHeight(pixels_per_inch);
  form.controls = kDesign;
  form.client_width = kDesignClientWidth;
  form.client_height = kDesignClientHeight;
  if (text_height != kDesignTextHeight && text_height > 0) {
    auto scale = [text_height](int v) { return MulDiv(v, text_height, kDesignTextHeight); };
    form.client_width = scale(kDesignClientWidth);
    form.client_height = scale(kDesignClientHeight);
    for (ControlLayout& control : form.controls) {
      Rect& r = control.rect;
      // Edges are scaled and the size taken between them, so edges that line up still do. At text
      // height 13, 360 and 441 become 293 and 358, a width of 65, where 81 scaled alone gives 66.
      const int left = scale(r.left), top = scale(r.top);
      r = {left, top, scale(r.right()) - left, scale(r.bottom()) - top};
    }
  }
  // Runs after the scaling to override its height: at text height 20 an edit box scales to 30 but
  // gets 28.
  for (ControlLayout& control : form.controls) {
    if (control.kind == ControlKind::kEdit) control.rect.height = EditHeight(text_height);
  }
  return form;
}

Point CentredOrigin(int screen_width, int screen_height, int outer_width, int outer_height) {
  // A window larger than the screen starts at 0, with its left and top edges in view.
  return {std::max(0, (screen_width - outer_width) / 2),
          std::max(0, (screen_height - outer_height) / 2)};
}

}  // namespace vantrel::layout
