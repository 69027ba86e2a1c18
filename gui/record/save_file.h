// Saving a file that the person chose: the viewer's CSA saves, the
// problem analyser's report and a downloaded record.
#ifndef KAVREL_GUI_RECORD_SAVE_FILE_H
#define KAVREL_GUI_RECORD_SAVE_FILE_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace kavrel::gui {

// Writes `bytes` as the file `name`, through a link (which stays a link),
// by a new file beside it that takes the old one's place only once it is
// written whole and on the disk (kiv::misc::replaceFileBytes, as every data
// file), and keeps the old file's mode. A folder, a pipe or a device, a
// link to nothing, another user's link in a shared sticky folder and a file
// that may not be written are refused. False with the reason when nothing
// was saved; the old file is then as it was.
bool saveWholeFile(const QString& name, const QByteArray& bytes, QString& reason);

}  // namespace kavrel::gui

#endif
