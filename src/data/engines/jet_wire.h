// What the Jet reader's child (jet_pages.cpp) and its parent (jet_file.cpp) say to each
// other over their channel: the parent asks for a table, the child answers with the
// table's columns and then its rows as the fields' stored bytes, every offset and
// length already checked against its row and page. Numbers are little-endian.
//
//   child, once:  'C' jet3:u8 codePage:u16 count:u32 {kind:u8 index:u32 nameLength:u16 name}
//   parent:       'T' index:u32 (a catalogue index of a table)
//   child:        'H' count:u32 {type:u8 scale:u8 nameLength:u16 name}
//                 then rows 'R' {field}, a field a column in order: length + 1 as a
//                 varint (7 bits a byte, low first) then the bytes, or 0 for Null
//                 then 'E' rows:u32
//   child, instead of any of these: 'X' kind:u8 row:u32 columnLength:u16 column
//                 whyLength:u16 why (row 0: no row; why in English, for the message)
// Names are UTF-8 as the library gives them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace gp::jetwire {

// Messages and requests.
inline constexpr uint8_t Catalogue = 'C', Columns = 'H', Row = 'R', End = 'E', Failed = 'X', ReadTable = 'T';

// Catalogue entries.
inline constexpr uint8_t UserTable = 0, SystemTable = 1, Query = 2;

// Why the child refused.
inline constexpr uint8_t BadHeader = 1, BadCatalogue = 2, BadTable = 3, BadRow = 4, CutShort = 5, NoSuchTable = 6,
                         OutOfMemory = 7;

// Column types as the file stores them.
namespace type {
inline constexpr uint8_t Bool = 1, Byte = 2, Int = 3, LongInt = 4, Money = 5, Float = 6, Double = 7, DateTime = 8,
                         Binary = 9, Text = 10, Ole = 11, Memo = 12, RepId = 15, Numeric = 16, Complex = 18;
}

// Bytes a value of a fixed-size type needs; 0 for the others.
inline int storedSize(int t) {
  switch (t) {
    case type::Byte: return 1;
    case type::Int: return 2;
    case type::LongInt: case type::Complex: case type::Float: return 4;
    case type::Double: case type::DateTime: case type::Money: return 8;
    case type::RepId: return 16;
    case type::Numeric: return 17;
    default: return 0;
  }
}

// Run once in the reader's starter process (jet_child.h), before the children.
void prepareJetReader();

// The child's side: reads the file in `bytes` through the library and answers the
// parent on `fd` until the parent closes it, each table under `cpuSeconds` of CPU time.
void serveJetFile(int fd, const uint8_t* bytes, size_t size, unsigned cpuSeconds);

}  // namespace gp::jetwire
