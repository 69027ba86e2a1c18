/*
 * Saves bytes under a viewer's file name through the library's replaceFileBytes; reason is written
 * only on failure, decoded for the viewer.
 */
#include "record/save_file.h"

#include "misc/data_file.h"
#include "record/file_name.h"

#include <string>

namespace kavrel::gui {

bool saveWholeFile(const QString& name, const QByteArray& bytes, QString& reason) {
  std::string why;
  if (kiv::misc::replaceFileBytes(encodeFileName(name), bytes.toStdString(), why)) return true;
  reason = decodeFileName(why);
  return false;
}

}  // namespace kavrel::gui
