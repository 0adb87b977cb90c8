#include "hub/social/social_json.h"

namespace vellumora::hub {

Json followJson(const FollowRow& row)
{
    Json json;
    json["id"] = row.id;
    json["follower_node_id"] = row.followerNodeId;
    json["followed_node_id"] = row.followedNodeId;
    json["status"] = row.status;
    json["created_at"] = row.createdAt;
    json["resolved_at"] = jsonOrNull(row.resolvedAt);
    json["follower_display_name"] = jsonOrNull(row.followerDisplayName);
    json["encrypted_contact"] = jsonOrNull(row.encryptedContact);
    json["follower_x25519_public_key"] = jsonOrNull(row.followerX25519PublicKey);
    return json;
}

Json borrowJson(const BorrowRow& row)
{
    Json json;
    json["id"] = row.id;
    json["requester_node_id"] = row.requesterNodeId;
    json["lender_node_id"] = row.lenderNodeId;
    json["isbn"] = row.isbn;
    json["book_title"] = row.bookTitle;
    json["status"] = row.status;
    json["created_at"] = row.createdAt;
    json["resolved_at"] = jsonOrNull(row.resolvedAt);
    json["requester_display_name"] = row.requesterDisplayName;
    json["lender_display_name"] = row.lenderDisplayName;
    json["due_date"] = jsonOrNull(row.dueDate);
    json["returned_at"] = jsonOrNull(row.returnedAt);
    return json;
}

} // namespace vellumora::hub
