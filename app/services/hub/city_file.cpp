/*
 * Reads a country's city list from JSON into records, with helpers for unpacking gzip data under a
 * size limit, checking country codes and folding names to plain letters. Testing for gzip and
 * unpacking are separate steps that belong before the parser, which takes plain JSON. A wrong root
 * or a wrongly typed field raises CityFileError, whereas a row that is no array or is too short is
 * skipped. The functions keep no state between calls.
 */
#include "services/hub/city_file.h"

#include <simdjson.h>
#include <zlib.h>

#include <array>
#include <string_view>

namespace vellumora {

namespace {

// Base letters of the Latin-1 Supplement and Latin Extended-A lower-case letters that have one
// (code units 192 to 383; 0 keeps the unit). Upper-case letters are lower-cased before.
constexpr std::array<char16_t, 192> makeFoldTable()
{
    // Filled at compile time; entries that are not set stay 0. The index is the unit minus 192, so
    // é (233) sits at 41 and holds e.
    std::array<char16_t, 192> table{};
    auto set = [&](int from, int to, char16_t base) {
        for (int c = from; c <= to; ++c)
            table[static_cast<std::size_t>(c - 192)] = base;
    };
    set(224, 230, u'a');
    set(231, 231, u'c');
    set(232, 235, u'e');
    set(236, 239, u'i');
    set(241, 241, u'n');
    set(242, 246, u'o');
    set(248, 248, u'o');
    set(249, 252, u'u');
    set(253, 253, u'y');
    set(255, 255, u'y');
    set(339, 339, u'o');
    set(353, 353, u's');
    set(382, 382, u'z');
    return table;
}

constexpr auto kFoldTable = makeFoldTable();

QString cityText(simdjson::dom::element value, const char* what)
{
    std::string_view view;
    if (value.get_string().get(view) != simdjson::SUCCESS)
        throw CityFileError(std::string("city file row has a non-text ") + what);
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

void requireNumber(simdjson::dom::element value)
{
    if (!value.is_number())
        throw CityFileError("city file row has a non-number coordinate");
}

} // namespace

bool isIso2CountryCode(const QString& code)
{
    return code.size() == 2 && code[0] >= QLatin1Char('A') && code[0] <= QLatin1Char('Z') &&
           code[1] >= QLatin1Char('A') && code[1] <= QLatin1Char('Z');
}

QString foldCityText(const QString& value)
{
    // Lower-casing first lets one table serve both cases: Š becomes š (353) and then s. A letter
    // without an entry, such as ß, stays as it is.
    QString folded = value.toLower();
    for (QChar& c : folded) {
        const char16_t unit = c.unicode();
        if (unit >= 192 && unit <= 383) {
            if (const char16_t base = kFoldTable[static_cast<std::size_t>(unit - 192)])
                c = QChar(base);
        }
    }
    return folded;
}

std::vector<CityRecord> parseCityFile(const QString& countryCode, const QByteArray& json)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // simdjson may read a little past the end of its input, so the bytes are copied into a padded
    // buffer first. The elements below point into parser, which must outlive them; the record
    // fields are copies.
    const simdjson::padded_string padded(json.constData(), static_cast<std::size_t>(json.size()));
    if (const auto error = parser.parse(padded).get(root))
        throw CityFileError(std::string("city file is not JSON: ") +
                            simdjson::error_message(error));
    simdjson::dom::array rows;
    if (root.get_array().get(rows) != simdjson::SUCCESS)
        throw CityFileError("city file root is not a JSON array");

    std::vector<CityRecord> cities;
    cities.reserve(rows.size());
    for (simdjson::dom::element element : rows) {
        simdjson::dom::array row;
        if (element.get_array().get(row) != simdjson::SUCCESS)
            continue;
        const std::size_t length = row.size();
        if (length < 5)
            continue;
        CityRecord city;
        const auto id = row.at(0);
        double number = 0;
        // get_double() also takes whole numbers, so 12 and 12.0 give the same id; a fraction would
        // be cut off.
        if (id.get_double().get(number) != simdjson::SUCCESS)
            throw CityFileError("city file row has a non-number id");
        city.id = static_cast<std::int64_t>(number);
        city.countryCode = countryCode;
        city.name = cityText(row.at(1), "name");
        city.regionCode = cityText(row.at(2), "region code");
        // The row length picks the layout. With 8 or more fields the region and subregion names
        // come before the coordinates; with 5 to 7 the coordinates follow the region code
        // directly. Coordinates are checked for type but not stored.
        if (length >= 8) {
            city.regionName = cityText(row.at(3), "region name");
            city.subregionCode = cityText(row.at(4), "subregion code");
            city.subregionName = cityText(row.at(5), "subregion name");
            requireNumber(row.at(6));
            requireNumber(row.at(7));
        } else {
            requireNumber(row.at(3));
            requireNumber(row.at(4));
        }
        city.foldedName = foldCityText(city.name);
        cities.push_back(std::move(city));
    }
    return cities;
}

bool looksGzipped(const QByteArray& data)
{
    return data.size() > 1 && static_cast<unsigned char>(data[0]) == 31 &&
           static_cast<unsigned char>(data[1]) == 139;
}

std::optional<QByteArray> gunzip(const QByteArray& data, qsizetype maxBytes)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib accept the gzip format alone.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    constexpr qsizetype kChunk = 256 * 1024;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (out.size() >= maxBytes) {
            status = Z_MEM_ERROR;
            break;
        }
        const qsizetype before = out.size();
        // The output grows by at most 256 KiB a round: with a limit of 600 KiB the rounds offer
        // 256, 256 and 88. Output that fills the limit before the end of the stream was seen is
        // refused at the top of the loop.
        const qsizetype room = std::min(kChunk, maxBytes - before);
        out.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(before + room - static_cast<qsizetype>(stream.avail_out));
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_DATA_ERROR; // cut short
            break;
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace vellumora
