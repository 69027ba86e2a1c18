// What every viewer benchmark needs before its QApplication: an offscreen
// window system unless one is chosen, and the build's data home.
#ifndef KAVREL_BENCH_GUI_BENCH_ENV_H
#define KAVREL_BENCH_GUI_BENCH_ENV_H

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

inline void setUpGuiBenchEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KAVREL_HOME")) qputenv("KAVREL_HOME", KIV_DATA_HOME);
}

#endif
