// GCC 12 destroys a lambda, a conditional's result or a braced temporary twice when it is an
// argument inside a co_await expression (a captured or held text then loses one reference too
// many). Such values are named in a local before the await; this check keeps it that way.
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The text with comments and the insides of string and character literals blanked out (line
// breaks kept), so that brackets, '?' and "co_await" in them count for nothing.
QString codeOnly(const QString& source) {
  QString out = source;
  const qsizetype n = source.size();
  const auto blank = [&](qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to && k < n; ++k)
      if (out[k] != u'\n') out[k] = u' ';
  };
  qsizetype i = 0;
  while (i < n) {
    const QChar c = source[i];
    if (source.mid(i, 2) == u"//") {
      qsizetype end = source.indexOf(u'\n', i);
      if (end < 0) end = n;
      blank(i, end);
      i = end;
    } else if (source.mid(i, 2) == u"/*") {
      qsizetype end = source.indexOf(u"*/", i + 2);
      end = end < 0 ? n : end + 2;
      blank(i, end);
      i = end;
    } else if (c == u'"' && i > 0 && source[i - 1] == u'R') {
      // Raw string: R"delim( ... )delim"
      const qsizetype open = source.indexOf(u'(', i);
      const QString closing = u')' + source.mid(i + 1, open - i - 1) + u'"';
      qsizetype end = source.indexOf(closing, open);
      end = end < 0 ? n : end + closing.size();
      blank(i + 1, end - 1);
      i = end;
    } else if (c == u'"' || c == u'\'') {
      // A quote between digits is a digit separator (1'000'000), not a literal.
      if (c == u'\'' && i > 0 && source[i - 1].isDigit() && i + 1 < n && source[i + 1].isLetterOrNumber()) {
        ++i;
        continue;
      }
      qsizetype k = i + 1;
      while (k < n && source[k] != c && source[k] != u'\n') k += source[k] == u'\\' ? 2 : 1;
      blank(i + 1, k);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_';
}

// The 1-based lines of the co_await expressions whose operand holds, inside its brackets, a
// lambda, a '?' conditional or a braced temporary. The operand runs from co_await to the first
// ';', ',' or '?' outside its own brackets, or to the bracket that closes around it.
std::vector<int> awaitOffences(const QString& source) {
  static const QString kAwait = QStringLiteral("co_await");
  const QString code = codeOnly(source);
  std::vector<int> lines;
  for (qsizetype at = code.indexOf(kAwait); at >= 0; at = code.indexOf(kAwait, at + kAwait.size())) {
    const qsizetype after = at + kAwait.size();
    if ((at > 0 && isWordChar(code[at - 1])) || (after < code.size() && isWordChar(code[after])))
      continue;
    // "operator co_await()" declares the operator; it awaits nothing.
    const QString before = code.left(at).trimmed();
    if (before.endsWith(QStringLiteral("operator")) &&
        (before.size() == 8 || !isWordChar(before[before.size() - 9])))
      continue;
    int depth = 0;
    bool offending = false;
    for (qsizetype i = after; i < code.size() && !offending; ++i) {
      const QChar c = code[i];
      if (c == u'(' || c == u'[' || c == u'{') {
        if (depth > 0 && c == u'{') offending = true;
        if (depth > 0 && c == u'[') {
          // A '[' after an opening bracket, a comma or '=' starts a lambda, not a subscript.
          qsizetype k = i - 1;
          while (k > after && code[k].isSpace()) --k;
          if (QStringLiteral("(,{=").contains(code[k])) offending = true;
          const QString head = code.mid(i, 3);
          if (head == u"[&]" || head == u"[=]") offending = true;
        }
        ++depth;
      } else if (c == u')' || c == u']' || c == u'}') {
        if (--depth < 0) break;
      } else if (c == u'?') {
        if (depth == 0) break;
        offending = true;
      } else if ((c == u';' || c == u',') && depth == 0) {
        break;
      }
    }
    if (offending) lines.push_back(int(code.left(at).count(u'\n')) + 1);
  }
  return lines;
}

TEST(AwaitTemporaries, TheScannerFindsEachShapeAndNothingElse) {
  struct Case {
    const char* source;
    std::vector<int> lines;
  };
  const std::vector<Case> cases = {
      // The shapes that were fixed.
      {"co_await send(registering ? QStringLiteral(\"a\") : QStringLiteral(\"b\"), body);", {1}},
      {"co_await op(std::move(request),\n    [this](const M& m) { apply(m); });", {1}},
      {"x;\nco_await ignoreFailure([&] { return release(id); });", {2}},
      {"co_await ignoreFailure([=] { return release(id); });", {1}},
      {"co_return co_await op(request, [this, id](const M& m) {\n  use(id);\n});", {1}},
      {"co_await local->setMicrophoneEnabled(\n  target, target ? std::optional(opts()) : std::nullopt);",
       {1}},
      {"co_await VoiceCues::play(cue, {.waitUntilDone = wait});", {1}},
      {"co_await send(QString{\"x\"});", {1}},
      {"co_await f(a,\n           g(b ? 1 : 2));", {1}},
      {"const int n = 1;\nif (co_await ready(x ? y : z)) go();", {2}},
      // Named values, subscripts and what lies outside the operand pass.
      {"const auto step = [&] { return release(id); };\nco_await ignoreFailure(step);", {}},
      {"co_await send(items[i], list[0]);", {}},
      {"const bool ok = co_await ready() ? a : b;", {}},
      {"if (co_await ready() && flags[0]) { run(); }", {}},
      {"co_await f(x); const Json j = Json{{\"a\", 1}};", {}},
      {"co_await f(x), g({1, 2});", {}},
      {"while (co_await next()) { x = y ? 1 : 2; }", {}},
      {"co_await send(QStringLiteral(\"a ? b {c} [&]\"), '?');  // co_await f(a ? b : c)", {}},
      {"/* co_await f({}) */ co_await g(1'000'000);", {}},
      {"co_await send(R\"(raw ? {x} [&](y))\");", {}},
      {"Awaiter operator co_await() { return {this}; }", {}},
      {"co_awaited(f({}));", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(awaitOffences(QString::fromUtf8(c.source)), c.lines) << c.source;
}

TEST(AwaitTemporaries, NoSourceAwaitsATemporaryOfTheseShapes) {
  for (const char* folder : {"app", "host", "platform"}) {
    const QString root = QStringLiteral(QORVEL_SOURCE_DIR "/") + QLatin1String(folder);
    QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      ++files;
      const QString relative = QLatin1String(folder) + path.mid(root.size());
      for (const int line : awaitOffences(QString::fromUtf8(file.readAll())))
        ADD_FAILURE() << relative.toStdString() << ":" << line
                      << ": name the lambda, conditional or braced value in a local before the co_await";
    }
    EXPECT_GT(files, 0) << folder;
  }
}

}  // namespace
