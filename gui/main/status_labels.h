// The labels of the status bar: copyable text, a background tinted by a
// rate between -1 and 1, and a label that reports left clicks.
#ifndef KAVREL_GUI_MAIN_STATUS_LABELS_H
#define KAVREL_GUI_MAIN_STATUS_LABELS_H

#include <QtGui/QColor>
#include <QtWidgets/QLabel>

class CopyLabel : public QLabel {
  Q_OBJECT
 public:
  CopyLabel(const QString& text, QWidget* parent = nullptr, const char* name = nullptr);

 public slots:
  void copy();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

class CopyRateLabel : public CopyLabel {
  Q_OBJECT
 public:
  CopyRateLabel(const QString& text, QWidget* parent = nullptr, const char* name = nullptr);
  void setRate(double x);
  double currentRate() const { return rate; }
  // The blended background colour for a rate.
  static QColor blend(double x);

 private:
  double rate;
};

class ClickableLabel : public CopyRateLabel {
  Q_OBJECT
 public:
  using CopyRateLabel::CopyRateLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

#endif
