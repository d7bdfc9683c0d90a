#pragma once
// The structure of sources as one JSON document, for tools:
//
//   {"format": "tintwell-outline", "version": 1, "files": [
//     {"path": "src/a.pas", "items": [ITEM, ...]}, ...]}
//
// ITEM: {"kind": "class", "name": "TFoo", "line": 12, "column": 3,
//        "endLine": 40, "endColumn": 7, "children": [ITEM, ...]}
// with these members only when they apply: "scope" (the class a method's
// body implements, "TOuter.TInner"), "detail" (ancestors, a helper's
// type, a used unit's file), "visibility" ("strict private", ...),
// "routine" ("procedure", "function", "constructor", "destructor",
// "operator"), "flags" (of "forward", "external", "body", "class",
// "generic"), "section" ("interface", "implementation", "initialization",
// "finalization") and "counterpart" ({"line": N, "column": N}: where a
// method's declaration or body, a forward declaration's completion, is).
// "kind" is ItemKindName's. Lines and columns count from 1, columns in
// bytes; line and column are the name's (the item's first token for items
// without one), endLine and endColumn just past the item's last byte.
// Strings are UTF-8: a source that is not is read as Windows-1252.

#include <string>
#include <string_view>

#include "tokenizer/UnitStructure.h"

class TByteSink;

// Writes the document's head; then AppendOutlineFile for each source, then
// FinishOutline.
void StartOutline(TByteSink& Sink);
// Utf8: the source's bytes are UTF-8 (else Windows-1252). First: the first
// file of the document.
void AppendOutlineFile(const TUnitStructure& Structure, std::string_view Path, bool Utf8, bool First,
                       TByteSink& Sink);
void FinishOutline(TByteSink& Sink);
