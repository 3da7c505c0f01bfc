/*
 * Queues Qt's messages while the application object is being built, then replays them in order
 * through the same filter that later messages take. The flag, the queue and the previous handler
 * are shared at file level because Qt calls back a plain function.
 */
#include "app/qt_messages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Owns copies of the strings, since QMessageLogContext holds bare pointers that need not outlive
// the handler call.
struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

QtMessageHandler qt_handler = nullptr;
bool holding = false;
std::vector<HeldMessage> held;

bool Unwanted(const QString& text) {
  return text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (Unwanted(text)) return;
  if (qt_handler) {
    qt_handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!holding) {
    Pass(type, context, text);
    return;
  }
  if (type == QtFatalMsg) {
    // Qt found no platform to show windows on; it would abort after this message.
    std::fprintf(stderr, "%s\n", kNoDisplayMessage);
    // _Exit runs no destructors or atexit handlers and need not flush streams.
    std::fflush(stderr);
    std::_Exit(1);
  }
  // Context pointers may be null, and std::string must not be built from null.
  held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                  context.category ? context.category : "", context.line, text});
}

}  // namespace

void HoldQtMessagesUntilDisplayOpens() {
  holding = true;
  qt_handler = qInstallMessageHandler(Handle);
}

void DisplayOpened() {
  holding = false;
  std::vector<HeldMessage> messages;
  messages.swap(held);
  for (const HeldMessage& message : messages) {
    // Borrows the strings of |message|, which stay alive through Pass().
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    Pass(message.type, context, message.text);
  }
}

}  // namespace vantrel
