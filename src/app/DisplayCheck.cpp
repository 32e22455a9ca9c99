/*
 * Judges from three environment variables whether a window can be shown, and filters Qt's messages
 * while a Guard lives. The guard installs a handler that queues messages in a file-wide list; its
 * end reinstates the former handler and replays them. The handler slot and the list are shared, so
 * only one guard may live at a time.
 */
#include "DisplayCheck.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

void holdOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", DisplayCheck::noSessionLine());
        std::fflush(stderr);
        // Qt would abort if the handler returned from a fatal message; _Exit leaves at once,
        // without destructors or exit handlers.
        std::_Exit(1);
    }
    heldMessages.push_back({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

bool present(const char* value)
{
    return value && *value;
}

} // namespace

bool DisplayCheck::hasGraphicalSession(const Getenv& getenv)
{
    return present(getenv("DISPLAY")) || present(getenv("WAYLAND_DISPLAY")) || present(getenv("QT_QPA_PLATFORM"));
}

const char* DisplayCheck::noSessionLine()
{
    return "Vyn Software File Recovery needs a graphical session: start it from the desktop, "
           "where a display is available.";
}

DisplayCheck::Guard::Guard()
{
    previousHandler = qInstallMessageHandler(holdOrExit);
}

DisplayCheck::Guard::~Guard()
{
    // Restored before the replay, or the messages would be queued again.
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> messages;
    messages.swap(heldMessages);
    for (const HeldMessage& m : messages) {
        QByteArray category = m.category.toUtf8();
        QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
        qt_message_output(m.type, context, m.text);
    }
}
