/*
 * Builds a JSON document from the structure items of one or more sources. StartOutline opens the
 * object and its file array, AppendOutlineFile adds an entry per source and FinishOutline closes
 * both, so the calls must come in that order. Each entry is gathered in a string by
 * TOutlineWriter, whose List and Item call each other down the item tree, and goes to the sink in
 * one Append.
 */
#include "export/OutlineExport.h"

#include "export/ByteSink.h"
#include "tokenizer/DocumentCharacters.h"

namespace {

// Converts to UTF-8 before escaping, so bytes from 0x80 up pass through as they are. The unsigned
// cast keeps them out of the control character test where char is signed. A tab, 0x09, is written
// with the hex digits 0009.
void AppendString(std::string& Out, std::string_view Bytes, bool Utf8) {
  std::string Text;
  AppendAsUtf8(Text, Bytes, Utf8);
  Out += '"';
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += C;
    } else if (Byte < 0x20) {
      static const char Hex[] = "0123456789abcdef";
      Out += "\\u00";
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 15];
    } else {
      Out += C;
    }
  }
  Out += '"';
}

std::string_view SectionName(TSection Section) {
  switch (Section) {
  case TSection::None: return "";
  case TSection::Interface: return "interface";
  case TSection::Implementation: return "implementation";
  case TSection::Initialization: return "initialization";
  case TSection::Finalization: return "finalization";
  }
  return "";
}

class TOutlineWriter {
public:
  TOutlineWriter(const TUnitStructure& Structure, bool Utf8, std::string& Out)
      : FItems(Structure.Items()), FUtf8(Utf8), FOut(Out) {}

  // The items whose parent is Parent, from Begin to End.
  void List(std::int32_t Parent, std::int32_t Begin, std::int32_t End, int Depth) {
    FOut += '[';
    bool First = true;
    // SubtreeEnd jumps over an item's descendants, which Item lists itself: from item 0 with
    // SubtreeEnd 4 the next is item 4. It must exceed I, or the loop would not end.
    for (std::int32_t I = Begin; I < End; I = FItems[I].SubtreeEnd) {
      if (FItems[I].Parent != Parent) continue;
      if (!First) FOut += ',';
      First = false;
      Item(I, Depth);
    }
    FOut += ']';
  }

private:
  void Item(std::int32_t Index, int Depth) {
    const TStructureItem& Item = FItems[Index];
    FOut += '\n';
    // Four blanks at depth 0, two more for each level.
    FOut.append(static_cast<std::size_t>(2 * Depth + 4), ' ');
    FOut += "{\"kind\":\"";
    FOut += ItemKindName(Item.Kind);
    FOut += "\",\"name\":";
    AppendString(FOut, Item.Name, FUtf8);
    // Stored lines count from 0 and are raised by one; columns are written as stored.
    Number("line", Item.NameAt.Line + 1);
    Number("column", Item.NameAt.Column);
    Number("endLine", Item.End.Line + 1);
    Number("endColumn", Item.End.Column);
    Text("scope", Item.Scope);
    Text("detail", Item.Detail);
    Text("visibility", VisibilityName(Item.Visibility));
    Text("routine", RoutineWordName(Item.Word));
    if (Item.Flags != 0) {
      FOut += ",\"flags\":[";
      static const std::pair<std::uint8_t, const char*> Names[] = {
          {ifForward, "forward"}, {ifExternal, "external"}, {ifBody, "body"}, {ifClassMember, "class"}, {ifGeneric, "generic"}};
      bool First = true;
      for (const auto& [Bit, Name] : Names) {
        if ((Item.Flags & Bit) == 0) continue;
        FOut += First ? "\"" : ",\"";
        FOut += Name;
        FOut += '"';
        First = false;
      }
      FOut += ']';
    }
    Text("section", SectionName(Item.Section));
    // An index into the same items, where 0 is valid and a negative value means none.
    if (Item.Counterpart >= 0) {
      const TStructureItem& Other = FItems[Item.Counterpart];
      FOut += ",\"counterpart\":{\"line\":";
      FOut += std::to_string(Other.NameAt.Line + 1);
      FOut += ",\"column\":";
      FOut += std::to_string(Other.NameAt.Column);
      FOut += '}';
    }
    // A leaf's SubtreeEnd is Index + 1, and it gets no children member.
    if (Item.SubtreeEnd > Index + 1) {
      FOut += ",\"children\":";
      List(Index, Index + 1, Item.SubtreeEnd, Depth + 1);
    }
    FOut += '}';
  }

  void Number(const char* Name, std::int32_t Value) {
    FOut += ",\"";
    FOut += Name;
    FOut += "\":";
    FOut += std::to_string(Value);
  }
  void Text(const char* Name, std::string_view Value) {
    // An empty value drops the whole member, which is how TSection::None leaves no section.
    if (Value.empty()) return;
    FOut += ",\"";
    FOut += Name;
    FOut += "\":";
    AppendString(FOut, Value, FUtf8);
  }

  const std::vector<TStructureItem>& FItems;
  bool FUtf8;
  std::string& FOut;
};

} // namespace

void StartOutline(TByteSink& Sink) { Sink.Append("{\"format\":\"tintwell-outline\",\"version\":1,\"files\":["); }

void AppendOutlineFile(const TUnitStructure& Structure, std::string_view Path, bool Utf8, bool First,
                       TByteSink& Sink) {
  // The comma goes before each entry but the first, since JSON allows none after the last.
  std::string Out = First ? "\n  {\"path\":" : ",\n  {\"path\":";
  // Paths come from the file system and may be in neither encoding; the
  // source's rule is as good a guess as any.
  AppendString(Out, Path, Utf8);
  Out += ",\"items\":";
  // Top-level items have -1 as their parent.
  TOutlineWriter(Structure, Utf8, Out).List(-1, 0, static_cast<std::int32_t>(Structure.Items().size()), 0);
  Out += '}';
  Sink.Append(Out);
}

void FinishOutline(TByteSink& Sink) { Sink.Append("\n]}\n"); }
