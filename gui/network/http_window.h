// The "Open Url" window: fetches one record file by HTTP and saves it in
// the current directory for the viewer to open. The answer is kept until it
// is known to be whole, then saved at once by the project's one writer.
#ifndef KAVREL_GUI_NETWORK_HTTP_WINDOW_H
#define KAVREL_GUI_NETWORK_HTTP_WINDOW_H

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtWidgets/QDialog>

class QAuthenticator;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressDialog;
class QPushButton;

class HttpWindow : public QDialog {
  Q_OBJECT
 public:
  // Larger files are not records: the download stops there.
  static constexpr qint64 MAX_BYTES = 32 * 1024 * 1024;
  // A download that gets no data for this long ends (tests shorten it).
  static int transferTimeoutMs;

  explicit HttpWindow(QWidget* parent = nullptr);
  ~HttpWindow() override;

  // The start text of every new window's URL field: the last URL tried,
  // without its password.
  static QString lastUrl;
  // The file name of the last download started, without a directory.
  QString fileName;
  // Where that file is saved.
  QString savedPath() const;
  // Why a name cannot be a downloaded file's, for the user: it is empty,
  // starts with a dot, holds ".." or a directory separator, holds a
  // character that is not seen (a control or format character, a line or
  // paragraph separator), is only blanks or ends in one. Empty when it can.
  static QString whyNoFileName(const QString& name);
  // At most this many content codings (gzip, deflate) are undone.
  static constexpr int MAX_CODINGS = 2;

  bool isDownloading() const { return reply != nullptr; }
  QLineEdit* urlField() const { return urlEdit; }
  QLabel* statusText() const { return statusLabel; }
  QPushButton* openButton() const { return downloadButton; }
  QPushButton* cancelButton() const { return quitButton; }
  QProgressDialog* progressDialog() const { return progress; }

 public slots:
  void downloadFile();
  void cancelDownload();
  void enableDownloadButton();

 private:
  void httpRequestFinished();
  void readResponseHeader();
  void readBody();
  void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);
  void provideCredentials(QNetworkReply* reply, QAuthenticator* authenticator);
  // Gives up the running request and what came of it.
  void stopDownload();
  void closeProgress();
  void fail(const QString& text);
  // Why a transfer failed, for the user.
  static QString failureReason(QNetworkReply* reply);
  // Why the answer, by its headers, cannot be taken (its length is no plain
  // number or too large, it comes in codings the window does not undo);
  // empty when it can. The content codings to undo are kept.
  QString whyRefusedByHeaders(QNetworkReply* reply);
  // Why the body that came is not the whole answer; empty when it is.
  QString whyNotWhole(QNetworkReply* reply) const;
  // Undoes the content codings of the body; why it cannot be, else empty.
  QString unpack();
  // Why the download may not be saved as `fileName` in `directory`, in the
  // words of the other writers (a folder that takes no new file included);
  // empty when it may. `savedTo` gets the file written, `linkTo` where a
  // link in the directory leads (empty for none) and `exists` whether a
  // file is replaced.
  QString whyNotSaved(QString& savedTo, QString& linkTo, bool& exists) const;
  // Saves the answer as the file the question was about; false with the
  // reason when nothing was saved.
  bool save(QString& reason) const;
  // Everything the window shows passes here, escaped: names from the URL,
  // the server's words and the system's reasons may hold invisible
  // characters, and are drawn as plain text.
  void setStatus(const QString& text);
  void refuse(const QString& text);
  bool ask(const QString& question);

  QLabel* statusLabel;
  QLabel* urlLabel;
  QLineEdit* urlEdit;
  QPushButton* quitButton;
  QPushButton* downloadButton;
  QProgressDialog* progress = nullptr;
  QNetworkAccessManager* http;
  QNetworkReply* reply = nullptr;
  QByteArray body;  // of the running request, at most MAX_BYTES
  // The content codings of the answer, in the order they were applied.
  QList<QByteArray> codings;
  bool aborted = false;
  QString directory;
  QString user;
  QString password;
  bool credentialsGiven = false;
};

#endif
