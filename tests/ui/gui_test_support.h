// What the window's tests share: a test program's main() with the program's own application
// object, a hand that closes the message boxes the program shows, and small file helpers.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

#include "app/vantrel_application.h"

namespace vantrel::testing {

/// What a message box showed while it was up.
struct ShownBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool application_modal = false;
  int width = 0;  // of the box's inside, in pixels
};

/// Presses OK on every message box that comes up while it lives, as a user would, and keeps
/// what each box showed. |while_up| runs while each box is still up.
class MessageBoxCloser : public QObject {
 public:
  explicit MessageBoxCloser(std::function<void(const ShownBox&)> while_up = {})
      : while_up_(std::move(while_up)) {
    connect(&timer_, &QTimer::timeout, this, &MessageBoxCloser::Poll);
    timer_.start(5);
  }

  const QList<ShownBox>& Boxes() const { return boxes_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    ShownBox shown{box->windowTitle(),
                   box->text(),
                   box->icon(),
                   box->standardButtons(),
                   box->windowModality() == Qt::ApplicationModal,
                   box->width()};
    boxes_.append(shown);
    if (while_up_) while_up_(shown);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->reject();
    }
  }

  std::function<void(const ShownBox&)> while_up_;
  QTimer timer_;
  QList<ShownBox> boxes_;
};

/// Returns the whole content of the file |path|, or a null array when it cannot be read.
inline QByteArray ReadWholeFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes |content| to the file |path|, replacing it; returns false when that fails.
inline bool WriteWholeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(content) == content.size();
}

}  // namespace vantrel::testing

/// The main() of a test program of the window: the program's own application object, with its
/// title, and Qt's settings kept away from the user's own.
#define VANTREL_GUI_TEST_MAIN(TestClass)                                         \
  int main(int argc, char* argv[]) {                                             \
    vantrel::VantrelApplication app(argc, argv);                                 \
    vantrel::VantrelApplication::setApplicationName(vantrel::kApplicationTitle); \
    QStandardPaths::setTestModeEnabled(true);                                    \
    TestClass test;                                                              \
    return QTest::qExec(&test, argc, argv);                                      \
  }
