// XLS: a BIFF8 workbook stream ("Workbook") inside an OLE2 compound file with 512-byte sectors.
// Only what a sheet of values needs: fonts (normal, bold), number formats, one cell style per
// column and alignment, shared strings, numbers, column widths. The file is written to a
// temporary name beside the target and renamed when complete.

#include "office/SheetValues_p.h"
#include "office/Spreadsheet.h"

#include "net/FailureText.h"
#include "text/Characters.h"

#include <QByteArray>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <vector>

namespace office {
namespace {

using namespace detail;

// ---- BIFF8 records -------------------------------------------------------------------------

enum Record : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    CODEPAGE = 0x0042,
    WINDOW1 = 0x003D,
    DATEMODE = 0x0022,
    FONT = 0x0031,
    FORMAT = 0x041E,
    XF = 0x00E0,
    STYLE = 0x0293,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    DIMENSIONS = 0x0200,
    COLINFO = 0x007D,
    WINDOW2 = 0x023E,
    LABELSST = 0x00FD,
    NUMBER = 0x0203,
};

constexpr int kMaxRecordData = 8224; // longer data goes on in CONTINUE records

class Bytes {
public:
    void u8(quint8 v) { b.append(char(v)); }
    void u16(quint16 v)
    {
        char d[2];
        qToLittleEndian(v, d);
        b.append(d, 2);
    }
    void u32(quint32 v)
    {
        char d[4];
        qToLittleEndian(v, d);
        b.append(d, 4);
    }
    void f64(double v)
    {
        char d[8];
        qToLittleEndian(v, d);
        b.append(d, 8);
    }
    void raw(const QByteArray &d) { b.append(d); }
    // BIFF8 unicode string: Latin-1 when every character fits in a byte, UTF-16LE otherwise.
    void chars(const QString &s, bool compressed)
    {
        if (compressed) {
            b.append(s.toLatin1());
        } else {
            for (QChar ch : s)
                u16(ch.unicode());
        }
    }
    qsizetype size() const { return b.size(); }
    QByteArray b;
};

bool fitsLatin1(QStringView s)
{
    for (QChar ch : s)
        if (ch.unicode() > 0xFF) return false;
    return true;
}

class Stream {
public:
    void record(quint16 type, const Bytes &data)
    {
        Q_ASSERT(data.size() <= kMaxRecordData);
        out.u16(type);
        out.u16(quint16(data.size()));
        out.raw(data.b);
    }
    qsizetype pos() const { return out.size(); }
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, out.b.data() + at); }
    Bytes out;
};

// Short string (8-bit length) as in FONT, FORMAT names and BOUNDSHEET.
void shortString(Bytes &d, const QString &s)
{
    const bool c = fitsLatin1(s);
    d.u8(quint8(s.size()));
    d.u8(c ? 0x00 : 0x01);
    d.chars(s, c);
}

void font(Stream &st, bool bold)
{
    Bytes d;
    d.u16(200);               // 10 points in twentieths
    d.u16(bold ? 0x0001 : 0); // the old bold bit, which readers still look at
    d.u16(0x7FFF);            // automatic colour
    d.u16(bold ? 700 : 400);
    d.u16(0); // no super/subscript
    d.u8(0);  // no underline
    d.u8(0);  // family
    d.u8(0);  // character set
    d.u8(0);
    shortString(d, QStringLiteral("Arial"));
    st.record(FONT, d);
}

struct CellStyle {
    quint16 font = 0;
    quint16 format = 0;
    quint8 align = 0; // 0 general, 1 left, 2 centre, 3 right
    bool operator==(const CellStyle &) const = default;
};
size_t qHash(const CellStyle &s, size_t seed = 0)
{
    return ::qHash((quint32(s.font) << 20) ^ (quint32(s.format) << 4) ^ s.align, seed);
}

void xf(Stream &st, const CellStyle &s, bool styleXf, bool used)
{
    Bytes d;
    d.u16(s.font);
    d.u16(s.format);
    d.u16(styleXf ? 0xFFF5 : 0x0001); // locked; a style has parent 0xFFF, a cell parent 0
    d.u8(quint8(s.align | 0x20));     // vertical: bottom
    d.u8(0);                          // rotation
    d.u8(0);                          // indent, shrink, merge
    quint8 attrs = 0;
    if (styleXf && used) attrs = 0xF4;
    if (!styleXf)
        attrs = quint8((s.format ? 0x04 : 0) | (s.font ? 0x08 : 0) | (s.align ? 0x10 : 0));
    d.u8(attrs);
    d.u32(0);      // no borders
    d.u32(0);      // no pattern
    d.u16(0x20C0); // pattern colours: system foreground and background
    st.record(XF, d);
}

// The shared string table, cut into SST + CONTINUE records. A string's header never splits; its
// characters may, and the continuing record then repeats the option byte. A cut never falls
// between the two halves of a surrogate pair: each record's piece is read as UTF-16 on its own,
// and a reader refuses a lone half.
void sst(Stream &st, const QStringList &strings, quint32 total)
{
    std::vector<Bytes> parts(1);
    parts.back().u32(total);
    parts.back().u32(quint32(strings.size()));
    auto room = [&] { return kMaxRecordData - parts.back().size(); };
    for (const QString &s : strings) {
        const bool c = fitsLatin1(s);
        const int charBytes = c ? 1 : 2;
        const int firstUnits = text::splitsPair(s, 1) ? 2 : 1;
        if (room() < 3 + firstUnits * charBytes) parts.emplace_back();
        parts.back().u16(quint16(s.size()));
        parts.back().u8(c ? 0x00 : 0x01);
        qsizetype done = 0;
        while (done < s.size()) {
            qsizetype n = std::min<qsizetype>(s.size() - done, room() / charBytes);
            if (text::splitsPair(s, done + n)) --n;
            if (n == 0) {
                parts.emplace_back();
                parts.back().u8(c ? 0x00 : 0x01);
                continue;
            }
            parts.back().chars(s.mid(done, n), c);
            done += n;
        }
    }
    st.record(SST, parts.front());
    for (size_t i = 1; i < parts.size(); ++i)
        st.record(CONTINUE, parts[i]);
}

void bof(Stream &st, quint16 kind)
{
    Bytes d;
    d.u16(0x0600);     // BIFF8
    d.u16(kind);       // 0x0005 workbook globals, 0x0010 worksheet
    d.u16(0x0DBB);     // build
    d.u16(0x07CC);     // year
    d.u32(0x00000041); // file history
    d.u32(0x00000006); // lowest version that can read it
    st.record(BOF, d);
}

void eof(Stream &st)
{
    st.record(EOF_, Bytes {});
}

QByteArray workbookStream(const Sheet &sheet)
{
    const int columns = int(sheet.columns.size());
    if (columns > kXlsMaxColumns) throw Error("O formato XLS aceita no máximo 256 colunas.");
    if (sheet.rows.size() + 1 > kXlsMaxRows)
        throw Error("O formato XLS aceita no máximo 65.536 linhas; exporte em XLSX.");

    // Number formats of the columns; custom ones are numbered from 164.
    QHash<QString, quint16> formatIds;
    QStringList formatOrder;
    auto formatId = [&](const QString &code) -> quint16 {
        if (code.isEmpty()) return 0;
        auto it = formatIds.constFind(code);
        if (it != formatIds.cend()) return *it;
        const auto id = quint16(164 + formatOrder.size());
        formatIds.insert(code, id);
        formatOrder.append(code);
        return id;
    };
    constexpr quint16 kBoldFont = 5; // font index 4 does not exist in BIFF
    constexpr quint16 kFirstCellXf = 16;

    // Cell styles: the header, then each column's style for numbers/texts and for dates.
    QList<CellStyle> styles;
    QHash<CellStyle, quint16> styleIds;
    auto styleId = [&](const CellStyle &s) -> quint16 {
        auto it = styleIds.constFind(s);
        if (it != styleIds.cend()) return *it;
        const auto id = quint16(kFirstCellXf + styles.size());
        styleIds.insert(s, id);
        styles.append(s);
        return id;
    };
    const quint16 headerXf = styleId({ sheet.boldHeader ? kBoldFont : quint16(0), 0, 0 });
    std::vector<quint16> valueXf(columns), dateXf(columns);
    for (int c = 0; c < columns; ++c) {
        const Column &col = sheet.columns.at(c);
        const auto align = quint8(col.align);
        valueXf[c] = styleId({ 0, formatId(col.numberFormat), align });
        dateXf[c] = col.numberFormat.isEmpty()
            ? styleId({ 0, formatId(QString::fromLatin1(kDefaultDateFormat)), align })
            : valueXf[c];
    }

    // Shared strings, each text once.
    QStringList strings;
    QHash<QString, quint32> stringIds;
    quint32 stringCells = 0;
    auto stringId = [&](const QString &s) -> quint32 {
        ++stringCells;
        auto it = stringIds.constFind(s);
        if (it != stringIds.cend()) return *it;
        const auto id = quint32(strings.size());
        stringIds.insert(s, id);
        strings.append(s);
        return id;
    };

    // The sheet substream first, so the globals know the strings.
    Stream ws;
    bof(ws, 0x0010);
    {
        Bytes d;
        d.u32(0);
        d.u32(quint32(sheet.rows.size() + 1));
        d.u16(0);
        d.u16(quint16(columns));
        d.u16(0);
        ws.record(DIMENSIONS, d);
    }
    for (int c = 0; c < columns; ++c) {
        Bytes d;
        d.u16(quint16(c));
        d.u16(quint16(c));
        d.u16(quint16(std::min(storedColumnWidth(columnWidth(sheet, c)) * 256.0, 65535.0)));
        d.u16(15); // default cell style
        d.u16(0);
        d.u16(0);
        ws.record(COLINFO, d);
    }
    {
        Bytes d;
        d.u16(0x06B6); // grid lines, headers, zeros, selected, default grid colour
        d.u16(0);
        d.u16(0);
        d.u16(64);
        d.u16(0);
        d.u16(0);
        d.u32(0);
        ws.record(WINDOW2, d);
    }
    auto label = [&](quint16 row, quint16 col, quint16 xfIndex, const QString &text) {
        Bytes d;
        d.u16(row);
        d.u16(col);
        d.u16(xfIndex);
        d.u32(stringId(text));
        ws.record(LABELSST, d);
    };
    for (int c = 0; c < columns; ++c)
        label(0, quint16(c), headerXf, sheet.columns.at(c).caption);
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList &row = sheet.rows.at(r);
        const auto xr = quint16(r + 1);
        for (int c = 0; c < columns && c < row.size(); ++c) {
            const QVariant &v = row.at(c);
            switch (kindOf(v)) {
            case CellKind::Empty:
                break;
            case CellKind::Number:
            case CellKind::Date: {
                Bytes d;
                d.u16(xr);
                d.u16(quint16(c));
                d.u16(kindOf(v) == CellKind::Date ? dateXf[c] : valueXf[c]);
                d.f64(numberOf(v));
                ws.record(NUMBER, d);
                break;
            }
            case CellKind::Text:
                label(xr, quint16(c), valueXf[c], textOf(v));
                break;
            }
        }
    }
    eof(ws);

    // Workbook globals.
    Stream g;
    bof(g, 0x0005);
    {
        Bytes d;
        d.u16(1200); // text is UTF-16 where not compressed
        g.record(CODEPAGE, d);
    }
    {
        Bytes d;
        d.u16(0);
        d.u16(0);
        d.u16(0x3A5C);
        d.u16(0x1E00);
        d.u16(0x0038);
        d.u16(0);
        d.u16(0);
        d.u16(1);
        d.u16(0x0258);
        g.record(WINDOW1, d);
    }
    {
        Bytes d;
        d.u16(0); // dates count from 1900
        g.record(DATEMODE, d);
    }
    for (int i = 0; i < 4; ++i)
        font(g, false);
    font(g, true);
    for (int i = 0; i < formatOrder.size(); ++i) {
        Bytes d;
        d.u16(quint16(164 + i));
        const QString &code = formatOrder.at(i);
        const bool c = fitsLatin1(code);
        d.u16(quint16(code.size()));
        d.u8(c ? 0x00 : 0x01);
        d.chars(code, c);
        g.record(FORMAT, d);
    }
    for (int i = 0; i < 15; ++i)
        xf(g, CellStyle {}, true, i > 0);
    xf(g, CellStyle {}, false, false); // 15: the default cell style
    for (const CellStyle &s : styles)
        xf(g, s, false, false);
    {
        Bytes d;
        d.u16(0x8000); // built-in style on XF 0
        d.u8(0);       // "Normal"
        d.u8(0xFF);
        g.record(STYLE, d);
    }
    qsizetype sheetOffsetAt = 0;
    {
        Bytes d;
        d.u32(0); // stream offset of the sheet's BOF, patched below
        d.u16(0); // visible worksheet
        shortString(d, sheetName(sheet));
        sheetOffsetAt = g.pos() + 4;
        g.record(BOUNDSHEET, d);
    }
    sst(g, strings, stringCells);
    eof(g);

    g.patch32(sheetOffsetAt, quint32(g.pos()));
    QByteArray stream = g.out.b + ws.out.b;
    // Readers expect the workbook in the normal sector chain, not the mini stream.
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    return stream;
}

// ---- OLE2 compound file ----------------------------------------------------------------------

constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;

void dirEntry(
    Bytes &d, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    const qsizetype at = d.size();
    for (QChar ch : name)
        d.u16(ch.unicode());
    d.u16(0);
    d.raw(QByteArray(64 - (d.size() - at), '\0'));
    d.u16(quint16((name.size() + 1) * 2));
    d.u8(type);
    d.u8(1);          // black
    d.u32(kNoStream); // left sibling
    d.u32(kNoStream); // right sibling
    d.u32(child);
    d.raw(QByteArray(16 + 4 + 16, '\0')); // class id, state bits, times
    d.u32(start);
    d.u32(size);
    d.u32(0);
}

QByteArray compoundFile(const QByteArray &workbook)
{
    const quint32 streamSectors = quint32((workbook.size() + kSector - 1) / kSector);
    const quint32 dirSectors = 1;
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        const quint32 sectors = streamSectors + dirSectors + fatSectors + difatSectors;
        const quint32 needFat = (sectors + kIdsPerSector - 1) / kIdsPerSector;
        const quint32 needDifat = needFat > kHeaderDifat
            ? (needFat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1)
            : 0;
        if (needFat <= fatSectors && needDifat <= difatSectors) break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = std::max(difatSectors, needDifat);
    }
    const quint32 dirStart = streamSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;

    Bytes header;
    header.raw(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    header.raw(QByteArray(16, '\0'));
    header.u16(0x003E);
    header.u16(0x0003);
    header.u16(0xFFFE);
    header.u16(9); // 512-byte sectors
    header.u16(6); // 64-byte mini sectors
    header.raw(QByteArray(6, '\0'));
    header.u32(0); // directory sector count: 0 in version 3
    header.u32(fatSectors);
    header.u32(dirStart);
    header.u32(0);
    header.u32(4096); // mini stream cut-off
    header.u32(kEndOfChain);
    header.u32(0);
    header.u32(difatSectors ? difatStart : kEndOfChain);
    header.u32(difatSectors);
    for (quint32 i = 0; i < kHeaderDifat; ++i)
        header.u32(i < fatSectors ? fatStart + i : kFreeSect);

    QByteArray out = header.b;
    out.reserve(kSector * qsizetype(1 + difatStart + difatSectors));
    out.append(workbook);
    out.append(QByteArray(qsizetype(streamSectors) * kSector - workbook.size(), '\0'));

    Bytes dir;
    dirEntry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    dirEntry(dir, QStringLiteral("Workbook"), 2, kNoStream, 0, quint32(workbook.size()));
    for (int i = 0; i < 2; ++i) {
        dir.raw(QByteArray(68, '\0'));
        dir.u32(kNoStream);
        dir.u32(kNoStream);
        dir.u32(kNoStream);
        dir.raw(QByteArray(128 - 80, '\0'));
    }
    out.append(dir.b);

    Bytes fat;
    for (quint32 s = 0; s < streamSectors; ++s)
        fat.u32(s + 1 < streamSectors ? s + 1 : kEndOfChain);
    fat.u32(kEndOfChain); // directory
    for (quint32 i = 0; i < fatSectors; ++i)
        fat.u32(kFatSect);
    for (quint32 i = 0; i < difatSectors; ++i)
        fat.u32(kDifSect);
    while (fat.size() < qsizetype(fatSectors) * kSector)
        fat.u32(kFreeSect);
    out.append(fat.b);

    for (quint32 d = 0; d < difatSectors; ++d) {
        Bytes sec;
        for (quint32 i = 0; i < kIdsPerSector - 1; ++i) {
            const quint32 n = kHeaderDifat + d * (kIdsPerSector - 1) + i;
            sec.u32(n < fatSectors ? fatStart + n : kFreeSect);
        }
        sec.u32(d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
        out.append(sec.b);
    }
    return out;
}

} // namespace

void writeXls(const QString &path, const Sheet &sheet)
{
    const QByteArray file = compoundFile(workbookStream(sheet));
    QSaveFile f(path);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size() || !f.commit())
        throw Error(net::fileFailure(net::FileAction::Write, path, errno).toStdString());
}

} // namespace office
