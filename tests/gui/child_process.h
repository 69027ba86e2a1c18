// Tests that need a process of their own (another screen, a data home, a
// signal): the test program starts itself with a filter that selects them.
#ifndef KAVREL_TESTS_GUI_CHILD_PROCESS_H
#define KAVREL_TESTS_GUI_CHILD_PROCESS_H

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <utility>
#include <vector>

namespace gui_test {

// Set in the environment of a child: its tests run instead of skipping.
constexpr const char* CHILD_VARIABLE = "KAVREL_GUI_TEST_CHILD";

inline bool inChild() { return !qEnvironmentVariableIsEmpty(CHILD_VARIABLE); }

// The offscreen platform with one screen of the given size, its description
// written into dir.
inline QString offscreenScreen(const QTemporaryDir& dir, int width, int height) {
  const QString name = QDir(dir.path()).filePath(QStringLiteral("screen-%1x%2.json").arg(width).arg(height));
  QFile file(name);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(QStringLiteral("{ \"screens\": [ { \"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": %1, "
                              "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
  return QStringLiteral("offscreen:configfile=") + name;
}

// Starts this program on the tests that `filter` selects, with the changes
// to the environment; `started` is called once the process runs.
class Child {
 public:
  Child(const QString& filter, const std::vector<std::pair<QString, QString>>& environment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(CHILD_VARIABLE), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : environment) env.insert(name, value);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  }
  ~Child() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
  // Waits until the output holds `text`; false when the child ended or
  // the time passed first.
  bool waitForOutput(const QString& text, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 100) {
      if (output().contains(text)) return true;
      if (process.state() == QProcess::NotRunning) return output().contains(text);
      process.waitForReadyRead(100);
    }
    return output().contains(text);
  }
  bool waitForEnd(int milliseconds) { return process.waitForFinished(milliseconds); }
  const QString& output() {
    seen += QString::fromLocal8Bit(process.readAll());
    return seen;
  }
  // Ended by itself with status 0 after all its tests passed.
  bool passed() {
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0 && output().contains(QStringLiteral("[  PASSED  ]")) &&
           !output().contains(QStringLiteral("[  FAILED  ]")) && !output().contains(QStringLiteral("[  SKIPPED ]"));
  }
  QProcess process;

 private:
  QString seen;
};

}  // namespace gui_test

#endif
