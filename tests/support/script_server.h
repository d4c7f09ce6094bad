#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qorvel::testing {

// What a start script printed: "<port> <pid>" once its server answers.
struct ScriptStart {
  quint16 port = 0;
  qint64 pid = 0;
  QString error;  // empty on success
};

// Runs a server's start script (bounded by timeoutMs) and reads the port and process id it prints.
ScriptStart runStartScript(const QString& script, const QStringList& args,
                           const QProcessEnvironment& env, int timeoutMs);
// Runs the matching stop script with the process id.
void runStopScript(const QString& script, qint64 pid);

}  // namespace qorvel::testing
