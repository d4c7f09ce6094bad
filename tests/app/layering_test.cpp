/*
 * Walks every .h and .cpp file under the source tree's app directory and reads the layer from the
 * first folder of each path. It flags two things: a quoted include whose first folder names a
 * layer earlier in kLayers than the file's own, and a widget header included from core or base.
 * Each offending line becomes its own test failure, so one run lists them all.
 */
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The application's layers, outermost first: a file may include its own layer
// and those after it, never one before it.
const QStringList kLayers = {"shell", "features", "design_system", "core", "base"};

// Widget headers that core and base must not include.
const QRegularExpression kWidgetInclude(
    R"(#include\s*<(QtWidgets/.*|Q(Widget|Dialog|FileDialog|Label|Application|PushButton|AbstractButton|AbstractItemView|ListView|TreeView|ScrollArea|BoxLayout|VBoxLayout|HBoxLayout|GridLayout|FormLayout|StackedWidget|StackedLayout|MainWindow|Menu|SystemTrayIcon|Style|StyleOption|LineEdit|TextEdit|PlainTextEdit|ToolTip|Frame|CheckBox|Slider|ComboBox|GraphicsEffect|GraphicsOpacityEffect|Splitter|ToolButton|MessageBox))>)");
// Captures the first folder of a quoted include: #include "core/x.h" yields "core". Angle-bracket
// includes never match.
const QRegularExpression kAppInclude(R"(#include\s*"([a-z_]+)/)");

struct Offence {
  QString file;
  QString line;
};

std::vector<Offence> offences() {
  std::vector<Offence> found;
  const QString appDir = QStringLiteral(QORVEL_SOURCE_DIR "/app");
  QDirIterator it(appDir, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // For example, app/features/room/x.h gives "features/room/x.h", whose first folder "features"
    // sits at index 1.
    const QString relative = path.mid(appDir.size() + 1);
    const qsizetype own = kLayers.indexOf(relative.section('/', 0, 0));
    if (own < 0) continue;  // the entry point sits above every layer
    QFile file(path);
    // A file that cannot be opened is skipped without a failure.
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (const QString& line : lines) {
      const auto match = kAppInclude.match(line);
      if (match.hasMatch()) {
        const qsizetype target = kLayers.indexOf(match.captured(1));
        // A file in core (index 3) including "features/..." (index 1) is flagged, because 1 < 3.
        // Folders not listed in kLayers give -1 and are ignored.
        if (target >= 0 && target < own) found.push_back({relative, line});
      }
      // This holds only for core and base, indices 3 and 4.
      if (own >= kLayers.indexOf("core") && kWidgetInclude.match(line).hasMatch())
        found.push_back({relative, line});
    }
  }
  return found;
}

TEST(Layering, NoIncludeGoesAgainstTheLayers) {
  for (const Offence& offence : offences())
    ADD_FAILURE() << offence.file.toStdString() << ": " << offence.line.toStdString();
}

}  // namespace
