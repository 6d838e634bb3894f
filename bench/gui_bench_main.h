#pragma once

#include "skip_repetition.h"

#include "foundation/constants.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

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

// The set-up the benchmarks of one file share, made on first use. Its `error` is non-empty when it
// could not be made; the benchmark is then skipped with it. Taken down with `drop_shared_setup`
// in main, while the application object still exists.
template <typename Setup> std::unique_ptr<Setup>& shared_setup_slot()
{
    static std::unique_ptr<Setup> setup;
    return setup;
}

template <typename Setup> Setup* shared_setup(benchmark::State& state)
{
    auto& setup = shared_setup_slot<Setup>();
    if (!setup)
        setup = std::make_unique<Setup>();
    if (!setup->error.empty()) {
        skip_repetition(state, setup->error);
        return nullptr;
    }
    return setup.get();
}

template <typename Setup> void drop_shared_setup()
{
    shared_setup_slot<Setup>().reset();
}
