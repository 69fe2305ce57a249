// Throughput of the JSON reader on a generated movie catalog (a get_vod_streams answer of about 100 MB),
// beside simdjson's raw DOM parse of the same bytes. Usage: bench_json [megabytes [cases, e.g. "cef"]]
// The ratio against (a) is the figure; (a') shows what a fresh buffer and parser cost on this machine.
#include "core/json/json.h"
#include "core/json/json_sim.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

namespace {

// Rows shaped like real servers send them: numbers and texts mixed per server, PHP's escaped slashes,
// accented names, the odd \u escape and empty fields.
QByteArray generateCatalog(qsizetype targetBytes)
{
    static const char *words[] = {"The",     "Last", "Night",   "Cidade", "Perdida",  "Amor",  "de",       "Verão",
                                  "Storm",   "Rise", "Coração", "Blue",   "Shadow",   "Fênix", "Protocol", "Édition",
                                  "Kingdom", "Dark", "River",   "Ação",   "Midnight", "Zone",  "Legacy",   "Ocean"};
    static const char *tags[] = {"", "", "", " 4K", " [L]", " (DUB)", " FHD", " HD", " (LEG)"};
    static const char *exts[] = {"mp4", "mkv", "mp4", "avi", "mp4", "ts"};
    std::mt19937 rng(20240501);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };

    QByteArray out;
    out.reserve(targetBytes + 4096);
    out.append('[');
    int num = 0;
    while (out.size() < targetBytes) {
        ++num;
        if (num > 1)
            out.append(',');
        QByteArray name;
        const int nWords = 1 + pick(4);
        for (int w = 0; w < nWords; ++w) {
            if (w)
                name.append(' ');
            name.append(words[pick(int(std::size(words)))]);
        }
        if (pick(3) == 0)
            name.append(" (" + QByteArray::number(1960 + pick(65)) + ")");
        name.append(tags[pick(int(std::size(tags)))]);
        if (pick(50) == 0)
            name.append(" \\u00e9pico");
        const int id = 100000 + num * 7;
        const int shape = pick(4);  // how this row's server writes its numbers
        const double rating = pick(90) / 10.0 + 1.0;
        QByteArray row;
        row.reserve(600);
        row.append("{\"num\":").append(QByteArray::number(num));
        row.append(",\"name\":\"").append(name).append('"');
        row.append(",\"title\":\"").append(name).append('"');
        row.append(",\"year\":\"").append(pick(2) ? QByteArray::number(1960 + pick(65)) : QByteArray()).append('"');
        row.append(",\"stream_type\":\"movie\"");
        if (shape == 3)
            row.append(",\"stream_id\":\"").append(QByteArray::number(id)).append('"');
        else
            row.append(",\"stream_id\":").append(QByteArray::number(id));
        row.append(",\"stream_icon\":\"https:\\/\\/image.tmdb.example\\/t\\/p\\/w600_and_h900_bestv2\\/");
        for (int k = 0; k < 27; ++k)
            row.append("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[pick(62)]);
        row.append(".jpg\"");
        switch (shape) {
        case 0:
            row.append(",\"rating\":\"").append(QByteArray::number(rating, 'f', 1)).append('"');
            row.append(",\"rating_5based\":").append(QByteArray::number(rating / 2, 'g', 3));
            break;
        case 1:
            row.append(",\"rating\":").append(QByteArray::number(rating, 'f', 1));
            row.append(",\"rating_5based\":").append(QByteArray::number(int(rating / 2)));
            break;
        case 2: row.append(",\"rating\":\"\",\"rating_5based\":0"); break;
        default:
            row.append(",\"rating\":\"").append(QByteArray::number(rating, 'f', 1)).append('"');
            row.append(",\"rating_5based\":\"").append(QByteArray::number(rating / 2, 'f', 2)).append('"');
        }
        const qint64 added = 1500000000 + qint64(rng() % 200000000u);
        if (shape == 1)
            row.append(",\"added\":").append(QByteArray::number(added));
        else
            row.append(",\"added\":\"").append(QByteArray::number(added)).append('"');
        row.append(",\"is_adult\":").append(shape == 1 ? "0" : "\"0\"");
        const int cat = 1 + pick(300);
        row.append(",\"category_id\":\"").append(QByteArray::number(cat)).append('"');
        row.append(",\"category_ids\":[").append(QByteArray::number(cat)).append(']');
        row.append(",\"container_extension\":\"").append(exts[pick(int(std::size(exts)))]).append('"');
        row.append(",\"custom_sid\":").append(pick(2) ? "\"\"" : "null");
        row.append(",\"direct_source\":\"\"");
        if (pick(2))
            row.append(",\"tmdb\":\"").append(QByteArray::number(1000 + pick(900000))).append('"');
        else
            row.append(",\"tmdb_id\":").append(QByteArray::number(1000 + pick(900000)));
        row.append(",\"trailer\":\"\"}");
        out.append(row);
    }
    out.append(']');
    return out;
}

const char *g_cases = "abcdef";

// Best of several runs; 0 when the case is not selected.
double bestSeconds(char which, int runs, const std::function<void()> &fn)
{
    if (which != 'a' && !std::strchr(g_cases, which))
        return 0;
    double best = 1e99;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    const qsizetype mb = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const QByteArray bytes = generateCatalog(mb * 1024 * 1024);
    if (argc > 2)
        g_cases = argv[2];
    const double megabytes = bytes.size() / (1024.0 * 1024.0);
    std::printf("catalog: %.1f MB\n", megabytes);
    constexpr int runs = 3;
    volatile size_t sink = 0;

    // (a) simdjson's DOM parse alone, on bytes already padded.
    const simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
    simdjson::dom::parser parser;
    size_t rows = 0;
    const double raw = bestSeconds('a', runs, [&] {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS)
            std::abort();
        rows = root.get_array().value_unsafe().size();
    });
    std::printf("rows: %zu\n", rows);

    // (a') the same with a fresh padded copy and a fresh parser, as a one-shot parse of downloaded bytes
    // pays them (on some machines first-touch page faults dominate this).
    const double oneShot = bestSeconds('a', runs, [&] {
        const simdjson::padded_string copy(bytes.constData(), size_t(bytes.size()));
        simdjson::dom::parser fresh;
        simdjson::dom::element root;
        if (fresh.parse(copy).get(root) != simdjson::SUCCESS)
            std::abort();
    });

    // (b) the repair pass the reader makes before parsing (UTF-8 check, escapes, numbers, copy).
    const double repair = bestSeconds('b', runs, [&] { sink = sink + jsonsim::repaired(bytes).size(); });

    // (c) JsonValue::parse: repair, parse and an owned, ordered tree of the whole answer.
    const double tree = bestSeconds('c', runs, [&] {
        std::optional<JsonValue> v = JsonValue::parse(bytes);
        if (!v)
            std::abort();
        sink = sink + size_t(v->toArray().size());
    });

    // (d) the worker's path: repair, DOM parse and the text of every field of every row.
    const double walk = bestSeconds('d', runs, [&] {
        const simdjson::padded_string buf = jsonsim::repaired(bytes);
        simdjson::dom::element root;
        if (parser.parse(buf).get(root) != simdjson::SUCCESS)
            std::abort();
        size_t chars = 0;
        simdjson::dom::array all;
        if (root.get_array().get(all) != simdjson::SUCCESS)
            std::abort();
        for (simdjson::dom::element row : all) {
            simdjson::dom::object o;
            if (row.get_object().get(o) != simdjson::SUCCESS)
                continue;
            for (const simdjson::dom::key_value_pair kv : o)
                chars += size_t(jsonsim::text(kv.value).size());
        }
        sink = sink + chars;
    });

    // (e) the same through jsonsim::parse, which repairs only when simdjson refuses the bytes.
    const double direct = bestSeconds('e', runs, [&] {
        simdjson::dom::element root;
        if (jsonsim::parse(parser, bytes, root) != simdjson::SUCCESS)
            std::abort();
        size_t chars = 0;
        simdjson::dom::array all;
        if (root.get_array().get(all) != simdjson::SUCCESS)
            std::abort();
        for (simdjson::dom::element row : all) {
            simdjson::dom::object o;
            if (row.get_object().get(o) != simdjson::SUCCESS)
                continue;
            for (const simdjson::dom::key_value_pair kv : o)
                chars += size_t(jsonsim::text(kv.value).size());
        }
        sink = sink + chars;
    });

    // (f) jsonsim::parse alone: validation, the padded copy and the parse, without reading rows.
    const double parseOnly = bestSeconds('f', runs, [&] {
        simdjson::dom::element root;
        if (jsonsim::parse(parser, bytes, root) != simdjson::SUCCESS)
            std::abort();
    });

    auto line = [&](const char *what, double s) {
        if (s <= 0)
            return;
        std::printf("%-46s %8.1f MB/s %6.0f ms   vs (a) %.3f   vs (a') %.3f\n", what, megabytes / s, s * 1000, raw / s,
                    oneShot / s);
    };
    line("(a) simdjson DOM parse, warm (baseline)", raw);
    line("(a') simdjson DOM parse, fresh copy and parser", oneShot);
    line("(b) jsonsim::repaired (repair pass + copy)", repair);
    line("(c) JsonValue::parse (whole tree)", tree);
    line("(d) repaired + DOM + jsonsim::text per field", walk);
    line("(e) jsonsim::parse + jsonsim::text per field", direct);
    line("(f) jsonsim::parse alone", parseOnly);
    return 0;
}
