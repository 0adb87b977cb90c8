// links: native_lib_app_obj
// The gamification status and the achievement check on catalogues of 10k and 100k books, a
// third of them read with reading dates, one note per ten books and one logged edit per book:
// what the profile screen waits for when it opens.

#include "core/gamification/gamification_service.h"
#include "core/store/database.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

using namespace vellumora;

namespace {

// Builds the catalogue of `count` books on the first call and hands the same open database to each
// later call with that count, so both benchmarks measure one set of rows and pay for the inserts
// once.
std::shared_ptr<core::store::Database> library(int count)
{
    static std::map<int, std::shared_ptr<core::store::Database>> built;
    if (auto it = built.find(count); it != built.end())
        return it->second;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vellumora-gamification-bench-" + std::to_string(count));
    // The directory name depends only on the count, so a database left by an earlier run has to go
    // first, or its rows would add to the new ones.
    std::filesystem::remove_all(dir);
    auto db = core::store::Database::open(dir / "vellumora.db");
    const auto now = std::chrono::system_clock::now();
    db->write([&](SQLite::Database& c) {
        SQLite::Statement book(c, "INSERT INTO books (title, reading_status, shelf_position, "
                                  "created_at, updated_at, started_reading_at, "
                                  "finished_reading_at, owned) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, "
                                  "?7)");
        SQLite::Statement note(c, "INSERT INTO book_notes (book_id, content, created_at, "
                                  "updated_at) VALUES (?1, 'note', ?2, ?2)");
        for (int i = 1; i <= count; ++i) {
            const bool read = i % 3 == 0;
            // Read books have i divisible by 3, so their finish dates fall on 300 different days:
            // 10,000 books give 3,333 read ones, about 11 a day.
            const auto finished = now - std::chrono::hours(24 * (i % 900));
            // Reading lasts 1 to 20 days, so a start never follows its finish: book 39 finished 39
            // days ago and started 59 days ago.
            const auto started = finished - std::chrono::hours(24 * (1 + i % 20));
            book.bind(1, "Book " + std::to_string(i));
            book.bind(2, read ? "read" : (i % 3 == 1 ? "to_read" : "reading"));
            book.bind(3, i);
            book.bind(4, core::store::utcText(now));
            if (i % 3 == 1) {
                // Binding without a value stores NULL. It must be explicit because reset() keeps
                // the old bindings, and book 4 would otherwise inherit the dates of book 3.
                book.bind(5);
                book.bind(6);
            } else {
                book.bind(5, core::store::utcText(started));
                if (read)
                    book.bind(6, core::store::utcText(finished));
                else
                    book.bind(6);
            }
            book.bind(7, i % 10 != 0);
            book.exec();
            book.reset();
            if (i % 10 == 0) {
                // Using i as the book id relies on the fresh table numbering its rows from 1 in
                // insertion order.
                note.bind(1, i);
                note.bind(2, core::store::utcText(finished));
                note.exec();
                note.reset();
            }
        }
    });
    return built[count] = db;
}

void statusBench(benchmark::State& state)
{
    auto db = library(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new service per iteration keeps state held in the object from carrying over; its
        // construction is timed too.
        core::gamification::GamificationService service(*db);
        benchmark::DoNotOptimize(service.status());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void achievementCheckBench(benchmark::State& state)
{
    auto db = library(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        core::gamification::GamificationService service(*db);
        benchmark::DoNotOptimize(service.checkAchievements());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(statusBench)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(achievementCheckBench)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
