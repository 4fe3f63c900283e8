// The order in which the add-ins hand groups to the formatters, which never sort: the
// bibliography's groups by the style's bibliography sort settings, and each citation's groups
// by its citation sort settings (footnote styles keep the order of appearance). Groups are
// sorted stably, so groups that compare equal keep their order:
//
//   - a sort order without items, and scstDontSort, keep the order;
//   - a group without references goes after the groups with references;
//   - scstByBibliography: by BibNum; scstByAppearance: by the position of the group's citation
//     (CitationIndex);
//   - scstByFields: item by item of the sort order, on each group's first reference, until one
//     tells the groups apart: a field of integer type by its number (a text that is no number
//     counts 0; the year then by its year letter), a name field by the formatted author names,
//     name by name, a list that begins a longer one first (the separators between them left
//     out; the anonymous text when there are no names), any other field by its text; the
//     author count, the first formatted author name, and the names after the first, name by
//     name as well (nothing for a single name). Texts are compared by the locale-aware
//     comparison that ignores case.
//
// Every group's keys are worked out once per sort, so a comparison reads no reference.
#pragma once

#include "formatter/QZFmtRefGroups.h"
#include "model/QZStyleClasses.h"
#include "model/QZStyleConsts.h"

namespace qz {

// The order of two groups by the rule above: negative when A goes first, positive when B goes
// first, 0 when they keep their order (three-way, never a difference that could overflow). A
// sort type other than the four raises the internal error. One comparison works out both
// groups' keys; SortGroups works them out once per group instead, with the same code.
int CompareGroups(TFmtRefGroup& A, TFmtRefGroup& B, TSCSortType SortType,
                  const TQZStyleTemplateFields& SortOrder);

// Sorts Groups. A store that is sorted (two groups or more, a sort order with items, a sort
// type other than scstDontSort) gives each group its position as Index; a view leaves Index
// alone. A sort type other than the four raises the internal error.
void SortGroups(TFmtRefGroups& Groups, TSCSortType SortType,
                const TQZStyleTemplateFields& SortOrder);
void SortGroups(TFmtRefGroupStore& Groups, TSCSortType SortType,
                const TQZStyleTemplateFields& SortOrder);

}  // namespace qz
