#pragma once

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <string>
#include <vector>

// The complaints of QAbstractItemModelTester (in its Warning mode), kept while one of these
// lives; other messages pass on as before.
class TesterComplaints {
public:
    TesterComplaints() { previous_() = qInstallMessageHandler(&TesterComplaints::record); }
    ~TesterComplaints() { qInstallMessageHandler(previous_()); }
    static std::vector<std::string>& list()
    {
        static std::vector<std::string> complaints;
        return complaints;
    }

private:
    static QtMessageHandler& previous_()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && std::strcmp(context.category, "qt.modeltest") == 0) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                list().push_back(message.toStdString());
        } else if (previous_()) {
            previous_()(type, context, message);
        }
    }
};
