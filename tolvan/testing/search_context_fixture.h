#pragma once
// The set-up of tests that search real libraries through the program's own connection: a
// library of test spectra written into a library folder, and the search context opened on
// that folder as the program opens it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "tolvan/engine_client/search_context.h"
#include "tolvan32/index/library.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan {

// Writes the library `folder` of `spectra` with the library writer (identifiers given in
// order, or the spectra's own with `keepIds`).
::testing::AssertionResult WriteTestLibrary(const std::filesystem::path& folder, tolvan32::LibraryKind kind,
                                            std::vector<tolvan32::StoredSpectrum> spectra, bool keepIds = false);

// The same for sets too big to hold at once: `next` fills its argument with the next
// spectrum and answers false when there are no more. `added` (may be null) gets the count.
::testing::AssertionResult WriteStreamedTestLibrary(const std::filesystem::path& folder, tolvan32::LibraryKind kind,
                                                    const std::function<bool(tolvan32::StoredSpectrum&)>& next,
                                                    size_t* added = nullptr);

// Opens `context` on the library folder `libs` with the working folder `work` (made when
// missing): its tolvan.ini names `libs` as the library folder, keeping what else it holds.
// The caller closes the context with CloseSearchContext.
::testing::AssertionResult OpenTestSearchContext(SearchContext& context, const std::filesystem::path& work,
                                                 const std::filesystem::path& libs);

}  // namespace tolvan
