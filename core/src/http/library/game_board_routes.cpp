// The network boards of the games on the local API, as the bridge's leaderboard calls give them:
//   GET  /api/games/<game>/leaderboard          the cached board
//   POST /api/games/<game>/leaderboard/refresh  asks the connected libraries and rebuilds it
// with <game> "hangman", "memory" or "puzzle"; each answers {"rows": [{"rank", "player_name",
// "score", "difficulty", "played_at", "is_self"}]} in rank order.

#include "core/base/core_error.h"
#include "core/base/json_reply.h"
#include "core/core_context.h"
#include "core/games/network_board.h"
#include "core/http/failure_reply.h"
#include "core/http/route_table.h"

using namespace vellumora::core;
using Json = nlohmann::ordered_json;

namespace {

Json boardJson(const std::vector<games::LeaderboardRow>& rows)
{
    Json list = Json::array();
    for (std::size_t i = 0; i < rows.size(); ++i)
        list.push_back(Json{{"rank", i + 1},
                            {"player_name", rows[i].playerName},
                            {"score", rows[i].score},
                            {"difficulty", rows[i].difficulty},
                            {"played_at", rows[i].extraText},
                            {"is_self", rows[i].isSelf}});
    return Json{{"rows", std::move(list)}};
}

template <class Board>
void answerBoard(const httplib::Request& request, httplib::Response& response, Board board)
{
    const auto db = http::databaseOrReply503(response);
    if (!db)
        return;
    try {
        const auto game = games::gameOfKey(request.matches[1].str());
        http::replyJson(response, 200, boardJson(board(game, *db)));
    } catch (const CoreError& e) {
        http::replyError(response, 400, e.what());
    }
}

} // namespace

VL_HTTP_ROUTES(game_boards)
{
    routes.get(R"(/api/games/(hangman|memory|puzzle)/leaderboard)",
               [](const httplib::Request& request, httplib::Response& response) {
                   answerBoard(request, response, [](games::GameKind game, store::Database& db) {
                       return games::GameScoreStore(db).cachedBoard(game);
                   });
               });
    routes.post(R"(/api/games/(hangman|memory|puzzle)/leaderboard/refresh)",
                [](const httplib::Request& request, httplib::Response& response) {
                    answerBoard(request, response, [](games::GameKind game, store::Database&) {
                        return games::refreshNetworkBoard(game);
                    });
                });
}
