// The mini-game methods of FfiService. They hand the core's records through unchanged and name
// the core call, not the method, in their log line.

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "src/native/api/core_games.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace vellumora {

using namespace ffi_policy;
using namespace protocol;

namespace {

// A count or id the wire carries unsigned: a negative or too large value would be read as
// another number by the core, so it fails the method instead.
template <class Wire> Wire unsignedWire(std::int64_t value)
{
    // The sign is tested first, so the cast to an unsigned 64-bit number only decides for values
    // of zero or more. For a std::uint8_t target, 0 and 255 pass while -1 and 256 throw.
    if (value < 0 || static_cast<std::uint64_t>(value) > std::numeric_limits<Wire>::max())
        throw std::out_of_range("Number out of range for the core: " + std::to_string(value));
    return static_cast<Wire>(value);
}

// One id outside the signed 32-bit range fails the whole list, so no id is dropped or altered on
// the way. 2147483647 passes and 2147483648 throws. Negative ids down to -2147483648 pass too,
// unlike in unsignedWire. An empty list gives an empty vector.
std::vector<std::int32_t> wireIds(const QList<std::int64_t>& ids)
{
    std::vector<std::int32_t> out;
    out.reserve(static_cast<std::size_t>(ids.size()));
    for (const auto id : ids) {
        if (id < std::numeric_limits<std::int32_t>::min() ||
            id > std::numeric_limits<std::int32_t>::max())
            throw std::out_of_range("Number out of range for the core: " + std::to_string(id));
        out.push_back(static_cast<std::int32_t>(id));
    }
    return out;
}

// Serves as the converter for the difficulty lists of all three games. It reads each string as
// UTF-8 and keeps the core's order.
QStringList names(const std::vector<std::string>& list)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& name : list)
        out.append(QString::fromStdString(name));
    return out;
}

} // namespace

// --- Hangman ---

QCoro::Task<QStringList> FfiService::getHangmanDifficulties()
{
    // Unlike the memory and puzzle versions, which answer an empty list on failure, this one
    // raises the error, so its caller has to catch it.
    return rethrowing(
        "hangmanAvailableDifficulties", [] { return native::hangmanAvailableDifficulties(); },
        &names);
}

QCoro::Task<CoreHangmanSetup> FfiService::setupHangman(QString difficulty,
                                                       QList<std::int64_t> playedWordIds)
{
    return rethrowing("hangmanSetup", [=] {
        // wireIds runs before the core is called. An id out of range therefore starts no setup,
        // and the error is logged under hangmanSetup and raised.
        return native::hangmanSetup(difficulty.toStdString(), wireIds(playedWordIds));
    });
}

QCoro::Task<CoreHangmanScore> FfiService::finishHangman(std::int64_t wordId, QString difficulty,
                                                        int wrongGuesses, int hintsUsed, bool won,
                                                        double timeSeconds)
{
    return rethrowing("hangmanFinish", [=] {
        // The core's argument order differs from this method's: the time comes third and the won
        // flag last. The numbers are checked while the arguments are built, so -1 wrong guesses
        // throws and no score is sent, while 0 passes.
        return native::hangmanFinish(unsignedWire<std::uint32_t>(wordId), difficulty.toStdString(),
                                     timeSeconds, unsignedWire<std::uint32_t>(wrongGuesses),
                                     unsignedWire<std::uint32_t>(hintsUsed), won);
    });
}

QCoro::Task<std::vector<CoreHangmanScore>> FfiService::getHangmanTopScores()
{
    // A failed read answers an empty list, which the caller cannot tell from having no scores;
    // only the log line shows the difference.
    return withFallback("hangmanTopScores", {}, [] { return native::hangmanTopScores(); });
}

QCoro::Task<std::vector<CoreHangmanLeaderboardEntry>> FfiService::getHangmanLeaderboard()
{
    return withFallback("hangmanLeaderboard", {}, [] { return native::hangmanLeaderboard(); });
}

QCoro::Task<std::vector<CoreHangmanLeaderboardEntry>> FfiService::refreshHangmanLeaderboard()
{
    // A failed refresh also answers an empty list, not the entries of an earlier
    // getHangmanLeaderboard. A caller that replaces its list with this answer loses what it was
    // showing.
    return withFallback("hangmanRefreshLeaderboard", {},
                        [] { return native::hangmanRefreshLeaderboard(); });
}

QCoro::Task<void> FfiService::resetHangmanScores()
{
    // The task completes normally even when the reset failed, so its end is no proof that the
    // scores are gone. Use resetHangmanScoresOrThrow where the caller must know. Both log under
    // the same name, so the log does not tell which one ran.
    return swallowing("hangmanResetScores", [] { return native::hangmanResetScores(); });
}

QCoro::Task<void> FfiService::resetHangmanScoresOrThrow()
{
    return rethrowing("hangmanResetScores", [] { return native::hangmanResetScores(); });
}

// --- Memory ---

QCoro::Task<QStringList> FfiService::getMemoryDifficulties()
{
    // An empty list can mean a failure here, so a caller has to cope with having no difficulty to
    // offer.
    return withFallback(
        "memoryGameAvailableDifficulties", {},
        [] { return native::memoryGameAvailableDifficulties(); }, &names);
}

QCoro::Task<std::vector<CoreMemoryCard>> FfiService::setupMemoryGame(QString difficulty)
{
    return rethrowing("memoryGameSetup",
                      [=] { return native::memoryGameSetup(difficulty.toStdString()); });
}

QCoro::Task<CoreMemoryScore> FfiService::finishMemoryGame(QString difficulty, int mismatches,
                                                          int pairs, double timeSeconds)
{
    return rethrowing("memoryGameFinish", [=] {
        // The time moves from last place in this method to second place in the core call. Both
        // counts come from int, so only a negative value can fail the check.
        return native::memoryGameFinish(difficulty.toStdString(), timeSeconds,
                                        unsignedWire<std::uint32_t>(mismatches),
                                        unsignedWire<std::uint32_t>(pairs));
    });
}

QCoro::Task<std::vector<CoreMemoryScore>> FfiService::getMemoryTopScores()
{
    return withFallback("memoryGameTopScores", {}, [] { return native::memoryGameTopScores(); });
}

QCoro::Task<std::vector<CoreMemoryLeaderboardEntry>> FfiService::getMemoryLeaderboard()
{
    return withFallback("memoryGameLeaderboard", {},
                        [] { return native::memoryGameLeaderboard(); });
}

QCoro::Task<std::vector<CoreMemoryLeaderboardEntry>> FfiService::refreshMemoryLeaderboard()
{
    return withFallback("memoryGameRefreshLeaderboard", {},
                        [] { return native::memoryGameRefreshLeaderboard(); });
}

QCoro::Task<void> FfiService::resetMemoryScores()
{
    // As with Hangman, a failure is only logged; resetMemoryScoresOrThrow makes the same core call
    // and raises it.
    return swallowing("memoryGameResetScores", [] { return native::memoryGameResetScores(); });
}

QCoro::Task<void> FfiService::resetMemoryScoresOrThrow()
{
    return rethrowing("memoryGameResetScores", [] { return native::memoryGameResetScores(); });
}

// --- Sliding puzzle ---

QCoro::Task<QStringList> FfiService::getPuzzleDifficulties()
{
    return withFallback(
        "puzzleAvailableDifficulties", {}, [] { return native::puzzleAvailableDifficulties(); },
        &names);
}

QCoro::Task<CorePuzzleBoard> FfiService::setupPuzzle(QString difficulty)
{
    return rethrowing("puzzleSetup", [=] { return native::puzzleSetup(difficulty.toStdString()); });
}

QCoro::Task<CorePuzzleScore> FfiService::finishPuzzle(QString difficulty, int gridSize, int moves,
                                                      int parMoves, double timeSeconds)
{
    return rethrowing("puzzleFinish", [=] {
        // The grid size travels in a single byte, so 256 throws where a plain cast would turn it
        // into 0. The two move counts go out as 32-bit numbers, which hold every int that is not
        // negative.
        return native::puzzleFinish(difficulty.toStdString(), unsignedWire<std::uint8_t>(gridSize),
                                    timeSeconds, unsignedWire<std::uint32_t>(moves),
                                    unsignedWire<std::uint32_t>(parMoves));
    });
}

QCoro::Task<std::vector<CorePuzzleScore>> FfiService::getPuzzleTopScores()
{
    return withFallback("puzzleTopScores", {}, [] { return native::puzzleTopScores(); });
}

QCoro::Task<std::vector<CorePuzzleLeaderboardEntry>> FfiService::getPuzzleLeaderboard()
{
    // The core's leaderboard and reset calls start with puzzleGame, its other puzzle calls with
    // puzzle alone. Look for both prefixes when searching the log for this game.
    return withFallback("puzzleGameLeaderboard", {},
                        [] { return native::puzzleGameLeaderboard(); });
}

QCoro::Task<std::vector<CorePuzzleLeaderboardEntry>> FfiService::refreshPuzzleLeaderboard()
{
    return withFallback("puzzleGameRefreshLeaderboard", {},
                        [] { return native::puzzleGameRefreshLeaderboard(); });
}

QCoro::Task<void> FfiService::resetPuzzleScores()
{
    return swallowing("puzzleGameResetScores", [] { return native::puzzleGameResetScores(); });
}

QCoro::Task<void> FfiService::resetPuzzleScoresOrThrow()
{
    return rethrowing("puzzleGameResetScores", [] { return native::puzzleGameResetScores(); });
}

} // namespace vellumora
