#pragma once

#include "foundation/constants.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

// The main of a benchmark that draws: an offscreen application with the program's folders and fonts.
// TARNVALE_PROGRAM_DIR comes from the benchmark's target.
inline int run_gui_benchmarks(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    tv::init_folders_at(TARNVALE_PROGRAM_DIR, TARNVALE_PROGRAM_DIR, tv::FolderLayout::DEVELOPMENT_RUN);
    tv::load_fonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
