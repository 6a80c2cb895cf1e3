// STUB: to be written. AssettaGrid, AssettaGridDefault, the Cols properties, Columns.
#include "control/gridpick.h"
namespace gp {
void GridPick::AssettaGrid() {}
void GridPick::AssettaGridDefault() {}
void GridPick::letColsCaption(const std::u16string& v) { props_.ColsCaption = v; }
void GridPick::letColsField(const std::u16string& v) { props_.ColsField = v; }
void GridPick::letColsFormat(const std::u16string& v) { props_.ColsFormat = v; }
void GridPick::letColsSize(const std::u16string& v) { props_.ColsSize = v; }
void GridPick::letColsAlignment(const std::u16string& v) { props_.ColsAlignment = v; }
Variant GridPick::getColumns(Variant&) { return Variant::object(DBGrid1.columns); }
}  // namespace gp
