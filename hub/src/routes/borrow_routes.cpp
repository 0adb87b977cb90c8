#include "hub/routes/borrow_routes.h"

#include "base/calendar_day.h"

#include "hub/directory/node_json.h"
#include "hub/http/field_reader.h"
#include "hub/http/http_error.h"
#include "hub/http/http_support.h"
#include "hub/hub_context.h"
#include "hub/routes/route_paths.h"
#include "hub/social/social_json.h"

namespace vellumora::hub {

namespace {

BorrowSide sideOf(const std::string& segment)
{
    return segment == "incoming" ? BorrowSide::Incoming : BorrowSide::Outgoing;
}

BorrowFilter filterOf(const httplib::Request& req)
{
    const auto state = queryText(req, "state");
    if (!state || *state == "all")
        return BorrowFilter::All;
    if (*state == "open")
        return BorrowFilter::Open;
    if (*state == "closed")
        return BorrowFilter::Closed;
    throw HttpError::badRequest("query parameter 'state' must be \"all\", \"open\" or \"closed\"");
}

void createRequest(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const std::string nodeId = req.matches[1];
    const auto me = context.authorise(req, nodeId);
    const auto body = parseJsonObjectBody(req, kSmallBodyLimit);
    const FieldReader reader(body);
    const auto lenderId = reader.requiredText("lender_node_id", 64);
    const auto isbn = reader.requiredText("isbn", 64);
    const auto title = reader.optionalText("book_title", 1000).value_or(std::string());
    if (!isValidNodeId(lenderId))
        throw HttpError::badRequest("field 'lender_node_id' is not a valid node id",
                                    "invalid_field");
    if (lenderId == nodeId)
        throw HttpError::badRequest("a library cannot borrow from itself");
    const auto lender = context.requireNode(lenderId);
    if (!lender.fields.allowBorrowing)
        throw HttpError::forbidden("borrowing_not_allowed",
                                   "this library does not accept borrow requests");
    const auto follow = context.follows.between(me, lender.ref);
    if (follow && follow->status == kFollowBlocked)
        throw HttpError::forbidden("borrowing_not_allowed",
                                   "this library does not accept borrow requests from you");
    const auto id = context.borrows.insert(me, lender.ref, isbn, title, context.nowText());
    sendJson(res, 201, borrowJson(*context.borrows.find(id)));
}

// Finds a request that the calling library may act on in the given role; any other id answers
// 404, so that libraries cannot probe each other's requests.
BorrowRow requireRequest(HubContext& context, std::int64_t me, const std::string& idText,
                         BorrowSide role)
{
    const auto row = context.borrows.find(pathId(idText, "borrow_request"));
    const bool mine =
        row && (role == BorrowSide::Incoming ? row->lenderRef == me && !row->lenderHidden
                                             : row->requesterRef == me && !row->requesterHidden);
    if (!mine)
        throw HttpError::notFound("borrow_request_not_found",
                                  "borrow request " + idText + " does not exist");
    if (row->status != kBorrowPending)
        throw HttpError::conflict("borrow_request_closed",
                                  "borrow request " + idText + " is already " + row->status);
    return *row;
}

void resolveRequest(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto me = context.authorise(req, req.matches[1]);
    const auto body = parseJsonObjectBody(req, kSmallBodyLimit);
    const auto decision = FieldReader(body).requiredText("decision", 16);
    if (decision != "accept" && decision != "reject")
        throw HttpError::badRequest("field 'decision' must be \"accept\" or \"reject\"",
                                    "invalid_field");
    const auto dueDate = FieldReader(body).optionalText("due_date", 10);
    if (dueDate && !base::parseCalendarDay(*dueDate))
        throw HttpError::badRequest("field 'due_date' must be a day written YYYY-MM-DD",
                                    "invalid_field");
    const auto row = requireRequest(context, me, req.matches[2], BorrowSide::Incoming);
    if (decision == "accept")
        context.borrows.accept(row.id, dueDate, context.nowText());
    else
        context.borrows.close(row.id, kBorrowRejected, context.nowText(),
                              /*hideForRequester=*/false);
    sendJson(res, 200, borrowJson(*context.borrows.find(row.id)));
}

// Either side of a loan in progress says that the book is back with its lender: the lender took
// it back, or the borrower handed it back. The other side learns it from its list.
void returnBook(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto me = context.authorise(req, req.matches[1]);
    const auto idText = req.matches[2].str();
    const auto row = context.borrows.find(pathId(idText, "borrow_request"));
    if (!row || (row->lenderRef != me && row->requesterRef != me))
        throw HttpError::notFound("borrow_request_not_found",
                                  "borrow request " + idText + " does not exist");
    if (row->status == kBorrowReturned)
        return sendJson(res, 200, borrowJson(*row)); // said twice: nothing more changes
    if (row->status != kBorrowAccepted)
        throw HttpError::conflict("borrow_request_not_lent",
                                  "borrow request " + idText + " is " + row->status);
    context.borrows.markReturned(row->id, context.nowText());
    sendJson(res, 200, borrowJson(*context.borrows.find(row->id)));
}

// The requester withdrew the request: it leaves the requester's lists at once and stays in the
// lender's as "cancelled" until the lender clears its closed requests.
void cancelRequest(HubContext& context, const httplib::Request& req, httplib::Response& res)
{
    const auto me = context.authorise(req, req.matches[1]);
    const auto row = requireRequest(context, me, req.matches[2], BorrowSide::Outgoing);
    context.borrows.close(row.id, kBorrowCancelled, context.nowText(), /*hideForRequester=*/true);
    sendJson(res, 200, borrowJson(*context.borrows.find(row.id)));
}

} // namespace

void installBorrowRoutes(httplib::Server& server, HubContext& context)
{
    const auto requests = kNodePath + "/borrow-requests";
    server.Post(requests, guardedRoute(context, [&context](const auto& req, auto& res) {
                    createRequest(context, req, res);
                }));
    server.Get(requests + "/(incoming|outgoing)",
               guardedRoute(context, [&context](const auto& req, auto& res) {
                   const auto me = context.authorise(req, req.matches[1]);
                   Json list = Json::array();
                   for (const auto& row :
                        context.borrows.list(me, sideOf(req.matches[2]), filterOf(req)))
                       list.push_back(borrowJson(row));
                   sendJson(res, 200, Json{{"requests", std::move(list)}});
               }));
    server.Delete(requests + "/(incoming|outgoing)/closed",
                  guardedRoute(context, [&context](const auto& req, auto& res) {
                      const auto me = context.authorise(req, req.matches[1]);
                      const auto removed = context.borrows.removeClosed(me, sideOf(req.matches[2]));
                      sendJson(res, 200, Json{{"deleted", removed}});
                  }));
    server.Post(requests + "/" + kIdSegment + "/resolve",
                guardedRoute(context, [&context](const auto& req, auto& res) {
                    resolveRequest(context, req, res);
                }));
    server.Post(requests + "/" + kIdSegment + "/return",
                guardedRoute(context, [&context](const auto& req, auto& res) {
                    returnBook(context, req, res);
                }));
    server.Post(requests + "/" + kIdSegment + "/cancel",
                guardedRoute(context, [&context](const auto& req, auto& res) {
                    cancelRequest(context, req, res);
                }));
}

} // namespace vellumora::hub
