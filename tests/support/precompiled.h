#pragma once

// What most tests read before their own code, compiled once for all of them (tests/support/CMakeLists.txt).
// Each test still includes what it uses: this only makes the reading faster.
#include "foundation/json.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPainter>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
