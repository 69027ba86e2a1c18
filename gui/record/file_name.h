// File names as the viewer keeps them, and what it asks the file system
// about them.
//
// A name is bytes, which need not be UTF-8. Qt's own conversion
// (QFile::encodeName and decodeName) puts U+FFFD in place of bytes that are
// no UTF-8, so the name no longer reaches its file. Here each such byte is
// kept as the code U+DC00 + byte, a lone surrogate that no decoded text
// holds, so that encodeFileName(decodeFileName(b)) == b for any bytes b.
// Every name the viewer opens, lists, watches or saves crosses between
// QString and bytes here; the Qt file classes, which would lose such a
// byte, are not used on names. A name shown to the user goes through
// visibleText, which writes such a byte as "\xff".
#ifndef KAVREL_GUI_RECORD_FILE_NAME_H
#define KAVREL_GUI_RECORD_FILE_NAME_H

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kavrel::gui {

// The bytes as text: UTF-8 where they are, each other byte kept as above.
// Also for the system's messages, which may quote a name.
QString decodeFileName(std::string_view bytes);
// The bytes of a name made by decodeFileName (or of any text, as UTF-8).
std::string encodeFileName(const QString& name);

// A name that Qt gave, such as a file dialog's choice, in which Qt wrote
// U+FFFD for the bytes that are no UTF-8: each part of it that names
// nothing becomes the entry of its folder that Qt shows by that part, when
// exactly one does. A name that names a file is returned as it is. Where
// Qt shows several entries by one part, the name is returned as Qt gave
// it, and `alike` (when given) says so and names them ("2 entries are shown
// alike by that name: /d/caf\xe8.csa, /d/caf\xe9.csa" once shown through
// visibleText); otherwise `alike` is made empty.
QString fileNameFromQt(const QString& name, QString* alike = nullptr);

// Whether something is there by that name (a link: what it leads to).
bool fileExists(const QString& name);
// Why the file cannot be opened to be read, in the viewer's words: "no such
// file", "no permission to read it", "no permission to enter the folder F",
// "F is no folder" (a file where the name has a folder), "it is a
// directory", "it is not a regular file", else the system's own words;
// empty when it can be.
QString whyNotReadable(const QString& name);
// Milliseconds since 1970 of the last change of the file; 0 when there is
// none by that name.
int64_t modifiedMilliseconds(const QString& name);
// The absolute path of the folder that holds the file, without "." or ".."
// parts.
QString absoluteFolderOf(const QString& name);
// The name of `entry` in `folder`.
QString joinFileName(const QString& folder, const QString& entry);
// The last part of a name: the file's entry in its folder.
QString entryName(const QString& name);
// The current folder.
QString currentFolder();
// The name with every link followed and no "." or ".." part; empty when
// nothing is there.
QString canonicalFileName(const QString& name);

// The entries of `folder`, files and folders (links: what they lead to),
// not hidden, whose names end in one of `suffixes` (".csa") in any case,
// sorted by name in any case: the entries QDir lists for "*.csa".
QStringList folderEntries(const QString& folder, std::initializer_list<const char*> suffixes);

}  // namespace kavrel::gui

#endif
