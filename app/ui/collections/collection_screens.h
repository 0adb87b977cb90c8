#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class CollectionRepository;
class RouteTable;
class ScreenRegistry;

// "/collections/:id": a collection's page, from the Collection the navigation hands over, or
// found by its id among the collections for a typed address (an unknown id is the not-found
// page). `collections` must outlive the table.
void registerCollectionRoutes(RouteTable& table, CollectionRepository& collections);

// The collection pages: the collection's own page, the shared list import
// ("ImportSharedListScreen") and the curated lists ("ImportCuratedListScreen"), both opened
// from the library's quick actions and the collections tab, without a route. The router is
// made after its screens are registered: the factories read it when they run.
void registerCollectionScreens(ScreenRegistry& screens, AppState& state,
                               const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
