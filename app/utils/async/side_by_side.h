#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace vellumora {

// Runs `work(part)` for every part in [0, parts) side by side and returns when all have ended:
// part 0 on this thread, each other one on a thread of its own rather than a pool's, since the
// caller may itself be a pool's thread with the pool full. A part whose thread cannot be started
// runs on this thread. The first exception a part throws is thrown again once all have ended.
template <class Work> void sideBySide(std::size_t parts, const Work& work)
{
    std::vector<std::exception_ptr> failed(parts);
    auto guarded = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            failed[part] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts);
    std::vector<std::size_t> here{0};
    here.reserve(parts);
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(guarded, part);
        } catch (const std::system_error&) {
            here.push_back(part);
        }
    }
    for (const std::size_t part : here)
        guarded(part);
    for (auto& thread : threads)
        thread.join();
    for (const auto& failure : failed) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Runs `work(begin, end)` over [0, count) cut into `parts` contiguous ranges, side by side.
template <class Work> void rangesSideBySide(std::size_t count, std::size_t parts, const Work& work)
{
    parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(1, count));
    sideBySide(parts,
               [&](std::size_t part) { work(count * part / parts, count * (part + 1) / parts); });
}

// Sorts [first, last) as std::sort does, in four ranges side by side (two with `parts` 2 or 3,
// one below) that are then merged. With an order where no two items are equivalent the result is
// the same as one sort's.
template <class Item, class Less>
void sortSideBySide(Item* first, Item* last, std::size_t parts, const Less& less)
{
    const std::size_t count = std::size_t(last - first);
    parts = parts >= 4 ? 4 : (parts >= 2 ? 2 : 1);
    if (parts == 1 || count < 2 * parts) {
        std::sort(first, last, less);
        return;
    }
    Item* bounds[5];
    for (std::size_t part = 0; part <= parts; ++part)
        bounds[part] = first + count * part / parts;
    sideBySide(parts, [&](std::size_t part) { std::sort(bounds[part], bounds[part + 1], less); });
    if (parts == 2) {
        std::inplace_merge(first, bounds[1], last, less);
        return;
    }
    // Each half's two ranges merged into a buffer, side by side, then the halves back.
    std::vector<Item> merged(count);
    Item* const halves = merged.data();
    sideBySide(2, [&](std::size_t half) {
        Item* const from = bounds[2 * half];
        std::merge(from, bounds[2 * half + 1], bounds[2 * half + 1], bounds[2 * half + 2],
                   halves + (from - first), less);
    });
    std::merge(halves, halves + (bounds[2] - first), halves + (bounds[2] - first), halves + count,
               first, less);
}

} // namespace vellumora
