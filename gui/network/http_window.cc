#include "network/http_window.h"

#include "board/move_text.h"
#include "misc/data_file.h"
#include "network/prompts.h"
#include "record/file_name.h"
#include "record/save_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringDecoder>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslSocket>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

namespace {

// A reason phrase as the server meant it: Qt reads its bytes as Latin-1,
// and most servers send UTF-8.
QString reasonPhrase(QNetworkReply* reply) {
  const QByteArray bytes = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toLatin1();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// What a refused answer said of itself: its reason phrase, or its status
// code when the phrase is empty.
QString statusWords(QNetworkReply* reply) {
  const QString phrase = reasonPhrase(reply);
  if (!phrase.trimmed().isEmpty()) return phrase;
  const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return code.isValid() ? QCoreApplication::translate("HttpWindow", "HTTP status %1").arg(code.toInt())
                        : QCoreApplication::translate("HttpWindow", "the answer gave no status");
}

// A header's value as the server wrote it.
QString headerText(QNetworkReply* reply, const char* name) { return QString::fromLatin1(reply->rawHeader(name).trimmed()); }

// Decimal digits only, and its value when it is at most `most` (else `most` + 1).
bool plainNumber(const QByteArray& text, qint64 most, qint64& value) {
  if (text.isEmpty()) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    if (value <= most) value = value * 10 + (c - '0');
  }
  value = std::min(value, most + 1);
  return true;
}

enum class Unpacked { WHOLE, CUT, DAMAGED, TOO_LARGE };

// Unpacks a zlib stream, or with `gzip` the gzip members one after
// another (as a gzip file may hold several), into at most `most` bytes.
// Whole only when every stream reached its end and nothing follows it.
Unpacked inflateWhole(const QByteArray& in, bool gzip, qint64 most, QByteArray& out, QString& detail) {
  z_stream z{};
  if (inflateInit2(&z, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) {
    detail = QString::fromLatin1(z.msg ? z.msg : "zlib cannot start");
    return Unpacked::DAMAGED;
  }
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = static_cast<uInt>(in.size());
  const qsizetype step = 64 * 1024;
  out.clear();
  for (;;) {
    if (out.size() > most) return Unpacked::TOO_LARGE;
    const qsizetype done = out.size();
    out.resize(done + step);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
    z.avail_out = static_cast<uInt>(step);
    const int status = inflate(&z, Z_NO_FLUSH);
    out.resize(done + step - static_cast<qsizetype>(z.avail_out));
    if (status == Z_OK) continue;
    if (status == Z_STREAM_END) {
      if (z.avail_in == 0) return out.size() > most ? Unpacked::TOO_LARGE : Unpacked::WHOLE;
      if (gzip && z.avail_in >= 2 && z.next_in[0] == 0x1f && z.next_in[1] == 0x8b && inflateReset(&z) == Z_OK) continue;
      detail = QCoreApplication::translate("HttpWindow", "more data follows the end of its stream");
      return Unpacked::DAMAGED;
    }
    // Every byte was taken and the stream goes on.
    if (status == Z_BUF_ERROR && z.avail_in == 0) return Unpacked::CUT;
    detail = QString::fromLatin1(z.msg ? z.msg : status == Z_NEED_DICT ? "it needs a dictionary" : "zlib failed");
    return Unpacked::DAMAGED;
  }
}

}  // namespace

QString HttpWindow::lastUrl = QStringLiteral("http://localhost/record.csa");
int HttpWindow::transferTimeoutMs = 30000;

HttpWindow::HttpWindow(QWidget* parent) : QDialog(parent) {
  setModal(true);
  urlEdit = new QLineEdit(lastUrl, this);
  urlLabel = new QLabel(tr("&URL:"), this);
  urlLabel->setBuddy(urlEdit);
  // URLs are long: room for one, and below it for the outcome, wrapped.
  urlEdit->setMinimumWidth(urlEdit->fontMetrics().averageCharWidth() * 60);
  statusLabel = new QLabel(tr("Please enter the URL of a csa file"), this);
  statusLabel->setTextFormat(Qt::PlainText);
  // However long a message is, the window keeps its width: the message
  // goes on in lines below, and a run without blanks is cut at the edge.
  statusLabel->setWordWrap(true);
  statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  quitButton = new QPushButton(tr("Cancel"), this);
  downloadButton = new QPushButton(tr("Open"), this);
  downloadButton->setDefault(true);
  http = new QNetworkAccessManager(this);

  connect(urlEdit, &QLineEdit::textChanged, this, &HttpWindow::enableDownloadButton);
  connect(http, &QNetworkAccessManager::authenticationRequired, this, &HttpWindow::provideCredentials);
  connect(downloadButton, &QPushButton::clicked, this, &HttpWindow::downloadFile);
  connect(quitButton, &QPushButton::clicked, this, [this] {
    // A running download stops with the window.
    if (reply) stopDownload();
    reject();
  });

  auto* top = new QHBoxLayout;
  top->addWidget(urlLabel);
  top->addWidget(urlEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(downloadButton);
  buttons->addWidget(quitButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(statusLabel);
  layout->addLayout(buttons);

  setWindowTitle(tr("HTTP"));
  urlEdit->setFocus();
}

HttpWindow::~HttpWindow() {
  if (reply) stopDownload();
}

QString HttpWindow::savedPath() const { return kavrel::gui::joinFileName(directory, fileName); }

QString HttpWindow::whyNoFileName(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral("..")) ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
    return tr("a downloaded file needs a plain name, not empty, without a leading dot or \"..\"");
  // A name shown with such a character would read as another name, or as none.
  for (const char32_t c : name.toUcs4()) {
    switch (QChar::category(c)) {
      case QChar::Other_Control:
      case QChar::Other_Format:
      case QChar::Separator_Line:
      case QChar::Separator_Paragraph:
        return tr("its name holds the invisible character %1").arg(kavrel::gui::escapedCharacter(c));
      default:
        break;
    }
  }
  if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.isSpace(); })) return tr("its name is only blanks");
  if (name.back().isSpace()) return tr("its name ends in a blank");
  return QString();
}

void HttpWindow::enableDownloadButton() { downloadButton->setEnabled(!urlEdit->text().isEmpty()); }

void HttpWindow::setStatus(const QString& text) { statusLabel->setText(kavrel::gui::shownText(text)); }

void HttpWindow::refuse(const QString& text) {
  setStatus(text);
  prompts::inform(this, tr("HTTP"), kavrel::gui::shownText(text));
}

bool HttpWindow::ask(const QString& question) {
  return prompts::ask(this, tr("HTTP"), kavrel::gui::shownText(question));
}

void HttpWindow::downloadFile() {
  if (reply) return;
  const QUrl url(urlEdit->text().trimmed());
  lastUrl = url.toString(QUrl::RemovePassword);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
    refuse(tr("Cannot open %1: only http and https URLs are supported.").arg(url.toString(QUrl::RemovePassword)));
    return;
  }
  if (scheme == QStringLiteral("https") && !QSslSocket::supportsSsl()) {
    refuse(tr("Cannot open %1: https is not available on this system.").arg(url.toString(QUrl::RemovePassword)));
    return;
  }
  const QString name = url.fileName(QUrl::FullyDecoded);
  if (const QString why = whyNoFileName(name); !why.isEmpty()) {
    fileName.clear();
    refuse(tr("Unable to save the file %1: %2.").arg(name, why));
    return;
  }
  fileName = name;
  user = url.userName(QUrl::FullyDecoded);
  password = url.password(QUrl::FullyDecoded);
  credentialsGiven = false;
  if (!user.isEmpty() && scheme == QStringLiteral("http") &&
      !ask(tr("The user name and password of this URL would go to the server unencrypted over http. "
              "Send them?"))) {
    password.clear();
    setStatus(tr("Nothing was sent."));
    return;
  }
  directory = kavrel::gui::currentFolder();
  QString path, linkTo;
  bool exists = false;
  const QString why = whyNotSaved(path, linkTo, exists);
  if (!why.isEmpty()) {
    refuse(tr("Unable to save the file %1: %2.").arg(fileName, why));
    return;
  }
  const QString question =
      linkTo.isEmpty()
          ? tr("%1 already exists in the current directory. Replace it?").arg(fileName)
          : tr("%1 already exists in the current directory as a link to %2. Replace %2?").arg(fileName, linkTo);
  if (exists && !ask(question)) {
    setStatus(tr("Nothing was downloaded."));
    return;
  }
  body.clear();
  codings.clear();

  QUrl target = url;
  target.setUserInfo(QString());
  QNetworkRequest request(target);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The answer as it is: its length then tells whether it came whole (Qt
  // unpacks what it asked to be compressed, and says nothing when such an
  // answer is cut short). Having asked, Qt leaves any coding to the window.
  request.setRawHeader("Accept-Encoding", "identity");
  // A server that stops sending ends the download.
  request.setTransferTimeout(transferTimeoutMs);
  aborted = false;
  reply = http->get(request);
  connect(reply, &QNetworkReply::metaDataChanged, this, &HttpWindow::readResponseHeader);
  connect(reply, &QNetworkReply::readyRead, this, &HttpWindow::readBody);
  connect(reply, &QNetworkReply::downloadProgress, this, &HttpWindow::updateDataReadProgress);
  connect(reply, &QNetworkReply::finished, this, &HttpWindow::httpRequestFinished);

  progress = new QProgressDialog(this);
  progress->setWindowTitle(tr("HTTP"));
  auto* label = new QLabel(progress);
  label->setTextFormat(Qt::PlainText);
  progress->setLabel(label);
  progress->setLabelText(kavrel::gui::shownText(tr("Downloading %1.").arg(fileName)));
  connect(progress, &QProgressDialog::canceled, this, &HttpWindow::cancelDownload);
  downloadButton->setEnabled(false);
}

void HttpWindow::provideCredentials(QNetworkReply* r, QAuthenticator* authenticator) {
  // Asked once: a second request means the server refused them.
  if (r != reply || user.isEmpty() || credentialsGiven) return;
  credentialsGiven = true;
  authenticator->setUser(user);
  authenticator->setPassword(password);
}

void HttpWindow::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes) {
  if (aborted || !progress) return;
  progress->setMaximum(static_cast<int>(std::min<qint64>(totalBytes, MAX_BYTES)));
  progress->setValue(static_cast<int>(std::min<qint64>(bytesRead, MAX_BYTES)));
}

void HttpWindow::readResponseHeader() {
  if (aborted || !reply) return;
  const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A request for a login is answered by the credentials, if any, and the
  // request is sent again; the end of the reply tells whether that worked.
  if (!code.isValid() || code.toInt() == 401) return;
  if (code.toInt() != 200) {
    fail(tr("Download failed: %1.").arg(statusWords(reply)));
    return;
  }
  if (const QString why = whyRefusedByHeaders(reply); !why.isEmpty()) fail(tr("Download failed: %1.").arg(why));
}

QString HttpWindow::whyRefusedByHeaders(QNetworkReply* r) {
  codings.clear();
  if (r->hasRawHeader("Content-Length")) {
    qint64 length = 0;
    if (!plainNumber(r->rawHeader("Content-Length").trimmed(), MAX_BYTES, length))
      return tr("its Content-Length \"%1\" is not a number of bytes").arg(headerText(r, "Content-Length"));
    if (length > MAX_BYTES) return tr("the file is larger than %1 bytes").arg(MAX_BYTES);
  }
  // Qt reads the chunks, and leaves any other transfer coding in the body.
  const QByteArray transfer = r->rawHeader("Transfer-Encoding").trimmed().toLower();
  if (r->hasRawHeader("Transfer-Encoding") && transfer != "chunked")
    return tr("it comes in the transfer coding %1, which this window does not undo").arg(headerText(r, "Transfer-Encoding"));
  for (const QByteArray& part : r->rawHeader("Content-Encoding").split(',')) {
    const QByteArray coding = part.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity") continue;
    if (coding != "gzip" && coding != "x-gzip" && coding != "deflate")
      return tr("it is compressed as %1, which this window does not unpack").arg(QString::fromLatin1(part.trimmed()));
    codings << coding;
  }
  if (codings.size() > MAX_CODINGS)
    return tr("it is compressed %1 times over; this window undoes at most %2 codings").arg(codings.size()).arg(MAX_CODINGS);
  return QString();
}

void HttpWindow::readBody() {
  if (aborted || !reply) return;
  const QByteArray bytes = reply->readAll();
  if (body.size() + bytes.size() > MAX_BYTES) {
    fail(tr("Download failed: %1.").arg(tr("the file is larger than %1 bytes").arg(MAX_BYTES)));
    return;
  }
  body += bytes;
}

QString HttpWindow::whyNotSaved(QString& savedTo, QString& linkTo, bool& exists) const {
  const QString path = savedPath();
  kiv::misc::ReplaceTarget target;
  std::string why;
  if (!kiv::misc::findReplaceTarget(kavrel::gui::encodeFileName(path), target, why))
    return kavrel::gui::decodeFileName(why);
  savedTo = kavrel::gui::decodeFileName(target.path);
  exists = target.exists;
  linkTo.clear();
  if (savedTo != path) {
    // The window saves to the current directory: a link may lead within it only.
    const QString folder = kavrel::gui::canonicalFileName(directory);
    const QString here = kavrel::gui::joinFileName(folder, QString());  // with its final '/'
    const QString real = kavrel::gui::canonicalFileName(savedTo);
    if (folder.isEmpty() || real.isEmpty() || !real.startsWith(here))
      return tr("it is a link to a file outside the current directory: %1").arg(real.isEmpty() ? savedTo : real);
    linkTo = real.mid(here.size());
  }
  // Known before the request: the new file is made beside the one it replaces.
  const QString holder = kavrel::gui::absoluteFolderOf(savedTo);
  if (::faccessat(AT_FDCWD, kavrel::gui::encodeFileName(holder).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return tr("cannot create a file in the folder %1: %2").arg(holder, QString::fromLocal8Bit(std::strerror(errno)));
  return QString();
}

QString HttpWindow::whyNotWhole(QNetworkReply* r) const {
  if (body.isEmpty()) {
    // Qt reads a chunk size it cannot parse as the end of the body.
    return r->rawHeader("Transfer-Encoding").toLower().contains("chunked")
               ? tr("the chunked answer held no data, or its chunks were broken")
               : tr("the answer has no body");
  }
  // Counted here: a connection reset may end a reply as if it were complete.
  // The body is the answer as sent, compressed or not.
  bool known = false;
  const qint64 length = r->rawHeader("Content-Length").trimmed().toLongLong(&known);
  if (known && body.size() != length) return tr("the answer ended after %1 of its %2 bytes").arg(body.size()).arg(length);
  return QString();
}

QString HttpWindow::unpack() {
  // The last coding applied is undone first.
  for (qsizetype i = codings.size(); i-- > 0;) {
    QByteArray unpacked;
    QString detail;
    switch (inflateWhole(body, codings[i] != "deflate", MAX_BYTES, unpacked, detail)) {
      case Unpacked::WHOLE:
        break;
      case Unpacked::CUT:
        return tr("the compressed data is cut short");
      case Unpacked::DAMAGED:
        return tr("the compressed data is damaged (%1)").arg(detail);
      case Unpacked::TOO_LARGE:
        return tr("the compressed answer would unpack to more than %1 bytes").arg(MAX_BYTES);
    }
    body = std::move(unpacked);
  }
  return body.isEmpty() ? tr("the answer has no body") : QString();
}

// The answer was refused: nothing is kept and the window stays for another try.
void HttpWindow::fail(const QString& text) {
  stopDownload();
  refuse(text);
}

void HttpWindow::stopDownload() {
  aborted = true;
  if (QNetworkReply* r = reply) {
    reply = nullptr;
    r->disconnect(this);
    // Deleting the reply ends its transfer. It is not aborted: an answer with
    // an error status reports that error itself as it ends, which may be on
    // its way already, and Qt warns on standard error of a reply given a
    // second error (the abort's).
    r->deleteLater();
  }
  body = QByteArray();
  closeProgress();
  downloadButton->setEnabled(!urlEdit->text().isEmpty());
}

void HttpWindow::closeProgress() {
  if (!progress) return;
  progress->disconnect(this);
  progress->hide();
  progress->deleteLater();
  progress = nullptr;
}

void HttpWindow::cancelDownload() {
  setStatus(tr("Download canceled."));
  stopDownload();
  reject();
}

QString HttpWindow::failureReason(QNetworkReply* r) {
  // Only the transfer timeout cancels a reply this window still holds. Its
  // clock runs from the request until data of the body comes: headers that
  // keep coming do not stop it.
  if (r->error() == QNetworkReply::OperationCanceledError) {
    if (!r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
      return tr("the answer's headers did not end within %1 s").arg(transferTimeoutMs / 1000.0);
    return tr("the transfer timed out (no data came for %1 s)").arg(transferTimeoutMs / 1000.0);
  }
  return r->errorString();
}

void HttpWindow::httpRequestFinished() {
  QNetworkReply* r = reply;
  if (!r) return;
  if (r->isOpen()) readBody();
  if (!reply) return;  // given up while reading the rest
  reply = nullptr;
  r->disconnect(this);
  r->deleteLater();
  closeProgress();
  const int code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Looked at again: after a login the last answer's headers are the ones that count.
  const bool answered = r->error() == QNetworkReply::NoError && code == 200;
  QString broken = answered ? whyRefusedByHeaders(r) : QString();
  if (answered && broken.isEmpty()) broken = whyNotWhole(r);
  if (answered && broken.isEmpty()) broken = unpack();
  if (r->error() != QNetworkReply::NoError || code != 200 || !broken.isEmpty()) {
    const QString reason = r->error() != QNetworkReply::NoError ? failureReason(r)
                           : code != 200                        ? statusWords(r)
                                                                : broken;
    stopDownload();
    refuse(tr("Download failed: %1.").arg(reason));
    reject();
    return;
  }
  QString reason;
  const bool saved = save(reason);
  body = QByteArray();
  downloadButton->setEnabled(!urlEdit->text().isEmpty());
  if (!saved) {
    refuse(tr("Unable to save the file %1: %2.").arg(fileName, reason));
    reject();
    return;
  }
  setStatus(tr("Downloaded %1 to current directory.").arg(fileName));
  accept();
}

bool HttpWindow::save(QString& reason) const {
  // Looked at again: the directory may have changed while the answer came.
  QString path, linkTo;
  bool exists = false;
  reason = whyNotSaved(path, linkTo, exists);
  return reason.isEmpty() && kavrel::gui::saveWholeFile(path, body, reason);
}
