#include "record/save_file.h"

#include "misc/data_file.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <string>

namespace kavrel::gui {

bool saveWholeFile(const QString& name, const QByteArray& bytes, QString& reason) {
  kiv::misc::ReplaceTarget target;
  std::string why;
  if (!kiv::misc::findReplaceTarget(QFile::encodeName(name).toStdString(), target, why)) {
    reason = QString::fromLocal8Bit(why);
    return false;
  }
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(target.path)));
  // Unbuffered, so that a short write (a full disk) is seen here: a
  // buffered one would be committed cut short.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    reason = file.errorString();
    return false;
  }
  for (qint64 at = 0; at < bytes.size();) {
    const qint64 n = file.write(bytes.constData() + at, bytes.size() - at);
    if (n <= 0) {
      reason = file.errorString();
      file.cancelWriting();
      return false;
    }
    at += n;
  }
  if (!file.commit()) {
    reason = file.errorString();
    return false;
  }
  if (!kiv::misc::syncFolderOf(target.path, why)) {
    reason = QString::fromLocal8Bit(why);
    return false;
  }
  return true;
}

}  // namespace kavrel::gui
