// Writes the program's icon MAINICON, drawn in mainicon.xpm, as the files that installing and
// the Windows resource need: a PNG for the desktop's icon theme and a 16-colour ICO.
// Usage: make_icon_files <out.png> <out.ico>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QVector>
#include <cstdint>
#include <cstdio>

namespace {
#include "app/icon/mainicon.xpm"

void PutLe16(QByteArray& out, std::uint16_t value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>(value >> 8));
}

void PutLe32(QByteArray& out, std::uint32_t value) {
  PutLe16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  PutLe16(out, static_cast<std::uint16_t>(value >> 16));
}

// Returns |image| as a one-image ICO file of 4 bits per pixel: a 16-entry palette, the colour
// bitmap and the transparency mask, both bottom-up. Empty when it needs more than 16 colours.
QByteArray FourBitIco(const QImage& image) {
  const int width = image.width();
  const int height = image.height();
  QVector<QRgb> palette{qRgb(0, 0, 0)};  // transparent pixels are black under a set mask bit
  auto index_of = [&palette](QRgb colour) {
    const qsizetype at = palette.indexOf(colour);
    if (at >= 0) return static_cast<int>(at);
    palette.append(colour);
    return static_cast<int>(palette.size() - 1);
  };

  const int colour_row = ((width * 4 + 31) / 32) * 4;
  const int mask_row = ((width + 31) / 32) * 4;
  QByteArray colours(colour_row * height, '\0');
  QByteArray mask(mask_row * height, '\0');
  for (int y = 0; y < height; ++y) {
    const int row = height - 1 - y;
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = image.pixel(x, y);
      int index = 0;
      if (qAlpha(pixel) < 128) {
        mask[row * mask_row + x / 8] =
            static_cast<char>(mask[row * mask_row + x / 8] | (0x80 >> (x % 8)));
      } else {
        index = index_of(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)));
      }
      char& cell = colours[row * colour_row + x / 2];
      cell = static_cast<char>(cell | (x % 2 == 0 ? index << 4 : index));
    }
  }
  if (palette.size() > 16) return {};
  palette.resize(16);

  const std::uint32_t image_size = 40 + 16 * 4 + colours.size() + mask.size();
  QByteArray ico;
  PutLe16(ico, 0);  // icon directory: reserved, type 1 (icon), one image
  PutLe16(ico, 1);
  PutLe16(ico, 1);
  ico.append(static_cast<char>(width));
  ico.append(static_cast<char>(height));
  ico.append(static_cast<char>(16));  // colours in the palette
  ico.append('\0');
  PutLe16(ico, 1);  // planes
  PutLe16(ico, 4);  // bits per pixel
  PutLe32(ico, image_size);
  PutLe32(ico, 6 + 16);  // the image follows the directory and its one entry

  PutLe32(ico, 40);  // BITMAPINFOHEADER
  PutLe32(ico, static_cast<std::uint32_t>(width));
  PutLe32(ico, static_cast<std::uint32_t>(height * 2));  // colour bitmap and mask together
  PutLe16(ico, 1);
  PutLe16(ico, 4);
  PutLe32(ico, 0);  // no compression
  PutLe32(ico, static_cast<std::uint32_t>(colours.size() + mask.size()));
  for (int i = 0; i < 4; ++i) PutLe32(ico, 0);
  for (QRgb colour : palette) {
    ico.append(static_cast<char>(qBlue(colour)));
    ico.append(static_cast<char>(qGreen(colour)));
    ico.append(static_cast<char>(qRed(colour)));
    ico.append('\0');
  }
  ico.append(colours);
  ico.append(mask);
  return ico;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon_files <out.png> <out.ico>\n");
    return 2;
  }
  const QImage icon = QImage(kMainIconXpm).convertToFormat(QImage::Format_ARGB32);
  if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "make_icon_files: cannot write %s\n", argv[1]);
    return 1;
  }
  const QByteArray ico = FourBitIco(icon);
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (ico.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
    std::fprintf(stderr, "make_icon_files: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
