#include "record/save_file.h"

#include "misc/data_file.h"

#include <QtCore/QFile>

#include <string>

namespace kavrel::gui {

bool saveWholeFile(const QString& name, const QByteArray& bytes, QString& reason) {
  std::string why;
  if (kiv::misc::replaceFileBytes(QFile::encodeName(name).toStdString(), bytes.toStdString(), why)) return true;
  reason = QString::fromLocal8Bit(why);
  return false;
}

}  // namespace kavrel::gui
