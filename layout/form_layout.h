// The main window's layout, texts and tab order, kept apart from any windowing toolkit so that
// every front end builds the same window. Positions are laid out for a screen of 120 pixels per
// inch and scaled to the screen the window opens on, and by the same rule again when the Windows
// window moves to a screen of another density.
#pragma once

#include <array>

namespace vantrel::layout {

/// The window's controls, in their order from top to bottom.
enum class ControlId {
  kLabel1,
  kEdit1,
  kButton2,
  kLabel2,
  kEdit2,
  kButton3,
  kLabel3,
  kButton1,
  kButton5,
  kButton4
};
enum class ControlKind { kLabel, kEdit, kButton };

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const Rect&) const = default;
};

struct ControlLayout {
  ControlId id;
  ControlKind kind;
  const char* name;  // "Edit1", "Button2", ...
  const char* text;  // a button's or label's text; empty for the edit boxes
  /// Where the control stands. A label sizes itself to its text on one line and keeps only its
  /// left and top edge; its width here is that of its design text.
  Rect rect;
  int tab_order;  // -1: takes no focus
};

inline constexpr int kControlCount = 10;

struct FormLayout {
  int font_height = 0;  // the font's character height in pixels
  int client_width = 0;
  int client_height = 0;
  std::array<ControlLayout, kControlCount> controls{};

  const ControlLayout& operator[](ControlId id) const { return controls[static_cast<int>(id)]; }
  /// The controls that take the focus, in tab order.
  std::array<ControlId, 7> TabOrder() const;
};

// The design: the density the window is laid out at, its font there and the height of the text
// "0" in that font.
inline constexpr int kDesignPixelsPerInch = 120;
inline constexpr int kDesignFontHeight = 13;
inline constexpr int kDesignTextHeight = 16;
inline constexpr char kFontFace[] = "MS Sans Serif";

// The window's outer size limits, frame included, in screen pixels; they are never scaled.
inline constexpr int kOuterWidth = 471;
inline constexpr int kOuterMinHeight = 238;
inline constexpr int kOuterMaxHeight = 239;

/// The font's character height on a screen of |pixels_per_inch|: 13 × ppi / 120, rounded to the
/// nearest pixel.
int ScaledFontHeight(int pixels_per_inch);

/// The window laid out for a screen of |pixels_per_inch|, given |text_height|, the height of the
/// text "0" in the font of ScaledFontHeight(pixels_per_inch) as the toolkit measured it. When that
/// height is not the design's 16, every edge and the client size are scaled by text_height / 16,
/// each rounded to the nearest pixel; the edit boxes take the height that their font gives them.
FormLayout LayoutForm(int pixels_per_inch, int text_height);

/// The height of a single-line edit box for a font whose text "0" is |text_height| high: the text
/// plus its sunken border and margins (24 at the design's 16).
int EditHeight(int text_height);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

/// Where a window of outer size |outer_width| × |outer_height| stands centred on a screen of
/// |screen_width| × |screen_height|: halves rounded down, never below 0.
Point CentredOrigin(int screen_width, int screen_height, int outer_width, int outer_height);

// --- The window's texts and its dialogs' settings.
inline constexpr char kFormCaption[] = "Vantrel Program";
inline constexpr char kHelpCaption[] = "Help on Vantrel Program";
inline constexpr char kHelpText[] =
    "This program takes a DXF File, and collapses\n"
    "all the Z co-ordinates to 0.0.\n"
    "All Circle/ Arc/ Extrusion Normals are set to 0,0,1 and\n"
    "all Extrusion Thicknesses are set to 0.0.\n"
    "\n"
    "To operate, select 2 file names and press the\n"
    "'collapse' button.\n";
inline constexpr char kOpenDialogTitle[] = "DXF to collapse";
inline constexpr char kDxfFilter[] = "DXF Files (*.dxf)|*.dxf";
inline constexpr char kDefaultExt[] = ".dxf";

}  // namespace vantrel::layout
