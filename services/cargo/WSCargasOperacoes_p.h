#pragma once
// The parameter records of ICargas's operations, in slot order: the parameters that carry a
// namespace or an XML option, in parameter order. Parameters without a record (the integers,
// one Boolean and two decimals) travel with neither.

#include <QString>

#include <vector>

namespace WSCargas::detail {

struct ParamRecord {
    QString name;
    QString options; // the Namespace annotation, with ArrayItemName for a list; empty for none
    int flags = 0;
};

struct OperationRecords {
    QString name;
    std::vector<ParamRecord> params;
};

const std::vector<OperationRecords> &operationRecords();

} // namespace WSCargas::detail
