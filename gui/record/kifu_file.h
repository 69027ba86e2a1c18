// The viewer's handle on one opened game record: a CSA, KI2 or Kakinoki
// file, or one game of a Kisen database.  The record is read once through
// the library reader and kept in the viewer's own form.
#ifndef KAVREL_GUI_RECORD_KIFU_FILE_H
#define KAVREL_GUI_RECORD_KIFU_FILE_H

#include "board/move_vector_type.h"
#include "record/record.h"
#include "state/simple_state.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// A record file's name as the viewer keeps it and as the library opens it
// (its bytes, whatever they are: decodeFileName). Converted once, where the
// name enters the viewer.
class RecordPath {
 public:
  static RecordPath fromName(const QString& name);
  static RecordPath fromLibraryPath(const std::string& path);
  const QString& name() const { return name_; }
  const std::string& path() const { return path_; }

 private:
  RecordPath(const QString& name, const std::string& path) : name_(name), path_(path) {}
  QString name_;
  std::string path_;
};

// The record kinds the viewer opens, by a file's suffix in any case (X.CSA
// is a CSA record): ".csa", ".ki2", ".kifu" (Kakinoki text in UTF-8),
// ".kif" (Kakinoki when the file starts like one or can be no Kisen
// database, else a Kisen database) and ".kpf" (Kisen).
enum class RecordKind { CSA, KI2, KAKINOKI, KISEN, UNKNOWN };
RecordKind recordKindOf(const RecordPath& file);

class KifuFile {
 public:
  explicit KifuFile(const QString& fileName) : KifuFile(RecordPath::fromName(fileName)) {}
  explicit KifuFile(const RecordPath& file) : fileName_(file.name()), path_(file.path()) {}
  virtual KifuFile* nextFile() = 0;
  virtual KifuFile* prevFile() = 0;
  virtual ~KifuFile();
  virtual bool load() = 0;
  virtual QString fileName() const { return fileName_; }
  virtual bool reloadIfChanged() { return false; }

  const kiv::state::SimpleState& initialState() {
    load();
    return initialState_;
  }
  const kiv::stl::vector<kiv::Move>& moves() {
    load();
    return moves_;
  }
  const std::vector<int>& times() {
    load();
    return times_;
  }
  const std::vector<QString>& comments() {
    load();
    return comments_;
  }
  const std::vector<kiv::record::AnalysisInfo>& analysisInfos() {
    load();
    return analysisInfos_;
  }
  const QString& playerName(kiv::Player p) {
    load();
    return p == kiv::BLACK ? blackName : whiteName;
  }
  // The record's header lines, at most MAX_HEADER_LINES of them; a longer
  // header ends in one line that counts the lines left out.
  static constexpr size_t MAX_HEADER_LINES = 1000;
  const std::vector<QString>& headerLines() const { return headerLines_; }

  // Why the last load or reload failed; empty after a success.
  const QString& errorMessage() const { return error; }
  // The same, cleared, so that each failure is reported once.
  QString takeError() {
    QString e = error;
    error.clear();
    return e;
  }

  // A library error for a message box: its text is in the library's
  // encoding, a long one is cut short, and the CSA notation's errors are
  // put in plain words.
  static QString describeError(const std::exception& e);
  static QString describeReason(const std::string& reason);
  const std::string& path() const { return path_; }

 protected:
  void convertRecord(const kiv::record::Record& record);
  // The file (of fixed-size records) can be read, which is checked without
  // waiting on a pipe; else `error` says why.
  bool fileOpens();
  // A failure of the library's record-file reading, for `error`: `read`
  // tells whether the file could be read at all.
  QString readFailure(const std::string& reason, bool read) const;
  // Reads the file once as the library reads a record file with the
  // reader `Stream` (a CSA, KI2 or Kakinoki one): every refusal of the file
  // or its text, and of the initial position, becomes a failed load with
  // its reason.
  template <class Stream>
  bool loadOnce();
  // Lists the directory of the file for the names that end in `suffix`
  // (folderEntries) and returns the name of the neighbouring entry (step +1
  // or -1), or a null string.
  QString neighbour(const char* suffix, int step) const;
  // The neighbouring entry opened as a File, or null.
  template <class File>
  KifuFile* neighbourFile(const char* suffix, int step) const {
    const QString name = neighbour(suffix, step);
    return name.isNull() ? nullptr : new File(name);
  }

  const QString fileName_;
  const std::string path_;
  QString blackName, whiteName;
  kiv::state::SimpleState initialState_;
  kiv::stl::vector<kiv::Move> moves_;
  std::vector<int32_t> times_;
  std::vector<QString> comments_;
  std::vector<kiv::record::AnalysisInfo> analysisInfos_;
  std::vector<QString> headerLines_;
  QString error;
  bool loaded = false;
};

class CsaFile : public KifuFile {
 public:
  explicit CsaFile(const QString& fileName) : KifuFile(fileName) {}
  explicit CsaFile(const RecordPath& file) : KifuFile(file) {}
  KifuFile* nextFile() override;
  KifuFile* prevFile() override;
  bool load() override;
  // Re-reads the file when its modification time advanced, as File > Open
  // reads it; a text that does not read is a failed reload with its reason,
  // and the record stays as it was. A last line without its line feed that
  // does not read is taken as still being written: it is looked at again
  // at the next call before it counts. A missing file is no change: once it
  // is written again, its new time is seen. A file that cannot be opened is
  // tried again at every call.
  bool reloadIfChanged() override;

 private:
  // Milliseconds since 1970 of the last change read.
  int64_t modified = 0;
  // The time and size of a text whose unfinished last line did not read.
  int64_t unfinishedTime = -1, unfinishedSize = -1;
};

class Ki2File : public KifuFile {
 public:
  explicit Ki2File(const QString& fileName) : KifuFile(fileName) {}
  explicit Ki2File(const RecordPath& file) : KifuFile(file) {}
  KifuFile* nextFile() override;
  KifuFile* prevFile() override;
  bool load() override;
};

class KakinokiFile : public KifuFile {
 public:
  explicit KakinokiFile(const QString& fileName) : KifuFile(fileName) {}
  explicit KakinokiFile(const RecordPath& file) : KifuFile(file) {}
  KifuFile* nextFile() override;
  KifuFile* prevFile() override;
  bool load() override;

 private:
  const char* suffix() const;
};

class KisenFile : public KifuFile {
 public:
  KisenFile(const QString& fileName, int index) : KifuFile(fileName), index(index) {}
  KisenFile(const RecordPath& file, int index) : KifuFile(file), index(index) {}
  KifuFile* nextFile() override;
  KifuFile* prevFile() override;
  bool load() override;
  int gameIndex() const { return index; }

  // The number of games of a database (".kpf" or Kisen ".kif"); -1 when it
  // cannot be opened.
  static int numberOfGames(const QString& fileName);
  // The index file beside a database: a final ".kif" or ".kpf" becomes
  // ".ipx" (".IPX" after an upper-case suffix); any other suffix is
  // replaced by ".ipx", which a name without one gets added.
  static QString ipxFileName(const QString& fileName);
  // Why an index file cannot be read ("no such file", ...); empty when it can.
  static QString indexProblem(const QString& ipxName);

 private:
  int index;
};

#endif
