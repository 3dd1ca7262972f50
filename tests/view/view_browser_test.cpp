// The page in a real browser: headless Chromium opens index.html from
// disk, every picture loads and the page logs no error. Chromium is driven
// through its DevTools protocol over a pipe (fd 3 in, fd 4 out, each
// message JSON ended by a NUL byte), so the page is checked as written.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#endif

#include "formats/formats.hpp"
#include "view/render.hpp"
#include "view_support.hpp"

namespace quorl::testing {
namespace {
namespace fs = std::filesystem;

#ifndef _WIN32

using nlohmann::json;

const char kChromium[] = "/usr/bin/chromium";

class Browser {
public:
    explicit Browser(const fs::path& profile) {
        signal(SIGPIPE, SIG_IGN);  // a browser that died shows as a failed read instead
        int to_browser[2], from_browser[2];
        if (pipe(to_browser) != 0 || pipe(from_browser) != 0) throw std::runtime_error("pipe failed");
        const std::string profile_flag = "--user-data-dir=" + profile.string();
        pid_ = fork();
        if (pid_ == 0) {
            // Out of the way of 3 and 4 first, then into them.
            const int in = fcntl(to_browser[0], F_DUPFD, 10), out = fcntl(from_browser[1], F_DUPFD, 10);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            dup2(in, 3), dup2(out, 4);
            for (int fd = 5; fd < 1024; ++fd) close(fd);
            execl(kChromium, kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", profile_flag.c_str(), "--remote-debugging-pipe", "about:blank",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_browser[0]);
        close(from_browser[1]);
        to_ = to_browser[1];
        from_ = from_browser[0];
        if (pid_ < 0) throw std::runtime_error("fork failed");
    }

    ~Browser() {
        try {
            call("Browser.close");
        } catch (const std::exception&) {
        }
        close(to_);
        close(from_);
        for (int waited = 0; waited < 100; ++waited) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            usleep(100000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    // Sends a command and returns its result; events met meanwhile are kept.
    json call(const std::string& method, const json& params = json::object(), const std::string& session = "") {
        json message = {{"id", ++last_id_}, {"method", method}, {"params", params}};
        if (!session.empty()) message["sessionId"] = session;
        const std::string text = message.dump() + '\0';
        if (write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("could not send " + method);
        for (;;) {
            json reply = receive();
            if (!reply.contains("id")) {
                events.push_back(std::move(reply));
            } else if (reply["id"] == last_id_) {
                if (reply.contains("error")) throw std::runtime_error(method + ": " + reply["error"].dump());
                return reply["result"];
            }
        }
    }

    void wait_for_event(const std::string& method) {
        for (const auto& e : events)
            if (e.value("method", "") == method) return;
        for (;;) {
            events.push_back(receive());
            if (events.back().value("method", "") == method) return;
        }
    }

    std::vector<json> events;

private:
    json receive() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        size_t end;
        while ((end = buffer_.find('\0')) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{from_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                throw std::runtime_error("the browser did not answer within a minute");
            char chunk[65536];
            const ssize_t got = read(from_, chunk, sizeof chunk);
            if (got <= 0) throw std::runtime_error("the browser closed its pipe");
            buffer_.append(chunk, static_cast<size_t>(got));
        }
        json message = json::parse(buffer_.substr(0, end));
        buffer_.erase(0, end + 1);
        return message;
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    int last_id_ = 0;
    std::string buffer_;
};

struct PageCheck {
    int images = 0;
    std::vector<std::string> broken;      // pictures that did not load
    std::vector<std::string> errors;      // what the page logged as errors
    std::vector<std::string> misaligned;  // pictures lower than others on their line of a row
};

// For every row of pictures, each line the row wraps into (figures whose
// boxes overlap from top to bottom): the pictures whose top edge is not
// the line's highest, as "src at top, line at top".
const char kMisalignedPictures[] = R"(JSON.stringify((() => {
  const out = [];
  for (const row of document.querySelectorAll('.row')) {
    const figures = Array.from(row.querySelectorAll(':scope > figure, :scope > div > figure'))
      .map(f => ({box: f.getBoundingClientRect(), picture: f.querySelector('img, .none')}))
      .sort((a, b) => a.box.top - b.box.top);
    let line = [];
    const check = () => {
      const top = Math.min(...line.map(f => f.picture.getBoundingClientRect().top));
      for (const f of line) {
        const at = f.picture.getBoundingClientRect().top;
        if (Math.abs(at - top) > 0.5) out.push((f.picture.getAttribute('src') || 'no picture') + ' at ' + at + ', line at ' + top);
      }
    };
    for (const f of figures) {
      if (line.length && f.box.top >= Math.max(...line.map(g => g.box.bottom))) { check(); line = []; }
      line.push(f);
    }
    if (line.length) check();
  }
  return out;
})()))";

// A page loaded in a tab of its own, as wide as a modder's window: rows of
// pictures wrap as they would there.
struct Tab {
    explicit Tab(const fs::path& page, const fs::path& profile, int width = 1400) : browser(profile) {
        const std::string target = browser.call("Target.createTarget", {{"url", "about:blank"}})["targetId"];
        session = browser.call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
        for (const char* domain : {"Runtime.enable", "Log.enable", "Page.enable"})
            browser.call(domain, json::object(), session);
        browser.call("Emulation.setDeviceMetricsOverride",
                     {{"width", width}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}}, session);
        browser.call("Page.navigate", {{"url", "file://" + fs::absolute(page).string()}}, session);
        browser.wait_for_event("Page.loadEventFired");
    }

    // The value of a script's expression, which must give a string.
    std::string evaluate(const std::string& expression) {
        const json result = browser.call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}},
                                         session)["result"];
        return result.value("value", json("(no string: " + result.dump() + ")")).get<std::string>();
    }

    // The mouse as a person moves and clicks it, at a point of the window.
    void mouse(const std::string& type, double x, double y) {
        json event = {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}};
        if (type == "mouseMoved") event["button"] = "none";
        browser.call("Input.dispatchMouseEvent", event, session);
    }
    void click(double x, double y) {
        mouse("mouseMoved", x, y);
        mouse("mousePressed", x, y);
        mouse("mouseReleased", x, y);
    }

    // The whole page as a PNG file.
    void screenshot(const fs::path& file) {
        const double width = std::stod(evaluate("String(document.documentElement.scrollWidth)"));
        const double height = std::stod(evaluate("String(document.documentElement.scrollHeight)"));
        const json shot = browser.call("Page.captureScreenshot",
                                       {{"format", "png"},
                                        {"captureBeyondViewport", true},
                                        {"clip", {{"x", 0}, {"y", 0}, {"width", width}, {"height", height}, {"scale", 1}}}},
                                       session);
        const std::string data = shot["data"];
        // Base64 back to bytes.
        static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        Bytes bytes;
        unsigned bits = 0;
        int count = 0;
        for (const char c : data) {
            const size_t v = digits.find(c);
            if (v == std::string::npos) continue;
            bits = (bits << 6) | static_cast<unsigned>(v);
            count += 6;
            if (count >= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> (count -= 8)));
        }
        write_file(file, bytes);
    }

    Browser browser;
    std::string session;
};

PageCheck open_page(const fs::path& page) {
    TempDir profile;
    Tab tab(page, profile.path());
    Browser& browser = tab.browser;
    const std::string& session = tab.session;
    const json images = json::parse(std::string(browser.call(
        "Runtime.evaluate",
        {{"expression",
          "JSON.stringify(Array.from(document.images).map(i => [i.getAttribute('src'), i.complete, i.naturalWidth]))"},
         {"returnByValue", true}},
        session)["result"]["value"]));

    PageCheck check;
    const json misaligned = json::parse(std::string(browser.call(
        "Runtime.evaluate", {{"expression", kMisalignedPictures}, {"returnByValue", true}}, session)["result"]["value"]));
    for (const auto& m : misaligned) check.misaligned.push_back(m);
    for (const auto& image : images) {
        ++check.images;
        if (!image[1].get<bool>() || image[2].get<int>() <= 0) check.broken.push_back(image[0]);
    }
    for (const auto& e : browser.events) {
        const std::string method = e.value("method", "");
        const json& p = e.contains("params") ? e["params"] : json::object();
        if ((method == "Log.entryAdded" && p["entry"].value("level", "") == "error") ||
            (method == "Runtime.consoleAPICalled" && (p.value("type", "") == "error" || p.value("type", "") == "assert")) ||
            method == "Runtime.exceptionThrown")
            check.errors.push_back(e.dump());
    }
    return check;
}

// A folder with every section of the page filled: textures of each kind,
// a refused one, levels, other .map files, findings and notes.
fs::path varied_folder(const TempDir& root) {
    const fs::path vale = root / "Vale";
    fs::create_directory(vale);
    write_file(vale / "grass0.bmp", patterned_bmp24(16, 16, 1));
    Bytes table(768, 0);
    table[3 * 5 + 1] = 200;
    write_file(vale / "old.bmp", make_bmp8(4, 4, table, Bytes(16, 5)));
    Bytes sky;
    for (int i = 0; i < 64; ++i) sky.insert(sky.end(), {200, static_cast<std::uint8_t>(i * 4), 90, static_cast<std::uint8_t>(i * 3)});
    write_file(vale / "sky0.tga", make_tga(8, 8, 32, sky));
    write_file(vale / "fog.bmp", solid_bmp24(2, 2, 150, 160, 175));
    write_file(vale / "A&B <\"x\">.bmp", patterned_bmp24(4, 4, 3));
    run_quorl(vale);
    write_file(vale / "cut.bmp", Bytes(60, 1));
    write_file(vale / "empty.map", encode_map(0, 0, false, Bytes{}));
    write_file(vale / "stray.map", encode_map(2, 2, true, Bytes(8, 0x5A)));
    return vale;
}

TEST(ViewBrowser, EveryPictureLoadsAlignedAtTheTopAndThePageLogsNoError) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
    TempDir root;
    const fs::path vale = varied_folder(root);
    ASSERT_EQ(run_view({vale.string()}).status, 1);
    const fs::path page = vale / "preview" / "index.html";
    size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(vale / "preview")) pictures += entry.path().extension() == ".png";

    const PageCheck check = open_page(page);
    EXPECT_EQ(check.images, static_cast<int>(pictures));
    EXPECT_EQ(check.broken, std::vector<std::string>{});
    EXPECT_EQ(check.errors, std::vector<std::string>{});
    EXPECT_EQ(check.misaligned, std::vector<std::string>{});

    // The same check on a spoilt copy of the page finds its faults.
    std::string spoilt = read_text(page);
    const size_t at = spoilt.find("palette.png");
    ASSERT_NE(at, std::string::npos);
    spoilt.replace(at, 11, "missing.png");
    const size_t top = spoilt.find("align-items: flex-start");
    ASSERT_NE(top, std::string::npos);
    spoilt.replace(top, 23, "align-items: flex-end");
    spoilt += "<script>console.error('spoilt')</script>\n";
    write_text(vale / "preview" / "spoilt.html", spoilt);
    const PageCheck bad = open_page(vale / "preview" / "spoilt.html");
    EXPECT_EQ(bad.broken, std::vector<std::string>{"missing.png"});
    EXPECT_EQ(bad.errors.size(), 2u);  // the missing file and the console
    EXPECT_FALSE(bad.misaligned.empty());
}

// The point of the window at the centre of an element's box (a JSON
// array [x, y]) after it is scrolled into view; for the palette chart, the
// centre of an entry's swatch.
std::array<double, 2> point_of(Tab& tab, const std::string& element, double dx = -1, double dy = -1) {
    const json at = json::parse(tab.evaluate("(() => { const e = " + element +
                                             "; e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect(); "
                                             "return JSON.stringify([r.left, r.top, r.width, r.height]); })()"));
    const double left = at[0], top = at[1], width = at[2], height = at[3];
    return {dx < 0 ? left + width / 2 : left + dx, dy < 0 ? top + height / 2 : top + dy};
}

// Clicking a picture shows it enlarged over the page, and a click closes
// it; pointing at a palette entry names it and its colour.
TEST(ViewBrowser, PicturesEnlargeOnAClickAndPaletteEntriesSayWhatTheyAre) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
    TempDir root, profile;
    const fs::path vale = varied_folder(root);
    ASSERT_EQ(run_view({vale.string()}).status, 1);
    Tab tab(vale / "preview" / "index.html", profile.path());

    const std::string picture = "document.querySelector('.texture figure img')";
    const std::string src = tab.evaluate(picture + ".getAttribute('src')");
    const double shown = std::stod(tab.evaluate("String(" + picture + ".getBoundingClientRect().width)"));
    EXPECT_EQ(tab.evaluate("document.getElementById('zoom') ? 'made' : 'none'"), "none");
    const auto [x, y] = point_of(tab, picture);
    tab.click(x, y);
    const std::string zoom = "document.getElementById('zoom')";
    EXPECT_EQ(tab.evaluate(zoom + " && !" + zoom + ".hidden ? 'shown' : 'not shown'"), "shown");
    EXPECT_EQ(tab.evaluate(zoom + ".querySelector('img').getAttribute('src')"), src);
    const double enlarged = std::stod(tab.evaluate("String(" + zoom + ".querySelector('img').getBoundingClientRect().width)"));
    EXPECT_GT(enlarged, 1.5 * shown) << shown;
    EXPECT_EQ(tab.evaluate("document.elementFromPoint(5, 5).id"), "zoom");  // it covers the page
    tab.click(5, 5);
    EXPECT_EQ(tab.evaluate(zoom + ".hidden ? 'closed' : 'open'"), "closed");

    // Entry 130 of the palette the folder holds, as the chart draws it.
    const Bytes act = read_file(vale / "Vale.act");
    const view::Rect swatch = view::swatch_rect(130);
    const auto [ex, ey] = point_of(tab, "document.querySelector('img[usemap]')", swatch.x + swatch.width / 2.0,
                                   swatch.y + swatch.height / 2.0);
    tab.mouse("mouseMoved", ex, ey);
    const std::string expected = "entry 130 (terrain): RGB " + std::to_string(act[390]) + ", " +
                                 std::to_string(act[391]) + ", " + std::to_string(act[392]);
    EXPECT_EQ(tab.evaluate("document.getElementById('entry').textContent"), expected);
    const std::string hit = "document.elementFromPoint(" + std::to_string(ex) + ", " + std::to_string(ey) + ")";
    EXPECT_EQ(tab.evaluate(hit + ".title"), expected);  // the hover text without scripts
    EXPECT_EQ(tab.evaluate(hit + ".tagName"), "AREA");
}

// Eight textures, two of them larger than their place on the page.
fs::path many_textures(const TempDir& root) {
    const fs::path moor = root / "Moor";
    fs::create_directory(moor);
    for (int i = 0; i < 6; ++i) write_file(moor / ("small" + std::to_string(i) + ".bmp"), patterned_bmp24(16, 16, i + 1));
    write_file(moor / "wide0.bmp", patterned_bmp24(512, 512, 9));
    write_file(moor / "wide1.bmp", patterned_bmp24(512, 256, 10));
    run_quorl(moor);
    return moor;
}

// At 1400 and at 800 pixels wide: the five textures that lost most open,
// the others folded; the cells of the open blocks in the same columns
// from block to block, no picture wider than its cell; a picture shrunk
// for its place drawn from a copy of exactly that size, its full pixels
// shown on a click; open all, close all, and a link to a folded block
// opens it. QUORL_PAGE_SCREENSHOTS names a folder for the page's
// screenshots, folded and unfolded.
TEST(ViewBrowser, TextureBlocksFoldAndLineUpAtEitherWidth) {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
    TempDir root;
    const fs::path moor = many_textures(root);
    ASSERT_LE(run_view({moor.string()}).status, 1);
    const fs::path page = moor / "preview" / "index.html";
    const char* shots = std::getenv("QUORL_PAGE_SCREENSHOTS");
    for (const int width : {1400, 800}) {
        SCOPED_TRACE(width);
        TempDir profile;
        Tab tab(page, profile.path(), width);
        const auto open_count = [&] { return tab.evaluate("String(document.querySelectorAll('details.texture[open]').length)"); };
        EXPECT_EQ(open_count(), "5");
        EXPECT_EQ(tab.evaluate("String(document.querySelectorAll('details.texture:not([open]) > summary img').length)"),
                  "3");
        if (shots) tab.screenshot(fs::path(shots) / ("page-" + std::to_string(width) + "-folded.png"));

        const json columns = json::parse(tab.evaluate(
            "JSON.stringify(Array.from(document.querySelectorAll('details.texture[open] .grid')).map(g => "
            "Array.from(g.children).map(c => Math.round(c.getBoundingClientRect().left))))"));
        ASSERT_EQ(columns.size(), 5u);
        for (const auto& block : columns) EXPECT_EQ(block, columns[0]);
        EXPECT_EQ(tab.evaluate("JSON.stringify(Array.from(document.querySelectorAll('details.texture[open] .grid .cell img')).filter(i => "
                               "i.getBoundingClientRect().right > i.closest('.cell').getBoundingClientRect().right + "
                               "0.5).map(i => i.getAttribute('src')))"),
                  "[]");

        const std::string shrunk = "document.querySelector('details.texture[open] img[data-full]')";
        ASSERT_EQ(tab.evaluate(shrunk + " ? 'there' : 'none'"), "there");
        EXPECT_EQ(tab.evaluate("String(" + shrunk + ".naturalWidth === " + shrunk + ".width && " + shrunk +
                               ".naturalHeight === " + shrunk + ".height)"),
                  "true");
        EXPECT_EQ(tab.evaluate("getComputedStyle(" + shrunk + ").imageRendering"), "auto");
        const std::string full = tab.evaluate(shrunk + ".getAttribute('data-full')");
        const std::string full_width = tab.evaluate(shrunk + ".getAttribute('data-width')");
        const auto [x, y] = point_of(tab, shrunk);
        tab.click(x, y);
        const std::string big = "document.querySelector('#zoom img')";
        EXPECT_EQ(tab.evaluate(big + ".getAttribute('src')"), full);
        for (int wait = 0; wait < 50 && tab.evaluate("String(" + big + ".complete)") != "true"; ++wait) usleep(20000);
        EXPECT_EQ(tab.evaluate("String(" + big + ".naturalWidth)"), full_width);
        tab.click(5, 5);

        tab.evaluate("(document.querySelector('.toggles button:last-child').click(), '')");
        EXPECT_EQ(open_count(), "0");
        tab.evaluate("(document.querySelector('.toggles button:first-child').click(), '')");
        EXPECT_EQ(open_count(), "8");
        if (shots) tab.screenshot(fs::path(shots) / ("page-" + std::to_string(width) + "-unfolded.png"));
        tab.evaluate("(document.querySelector('.toggles button:last-child').click(), '')");
        const std::string folded = tab.evaluate("document.querySelector('details.texture').id");
        tab.evaluate("(location.hash = '#" + folded + "', '')");
        for (int wait = 0; wait < 50 && open_count() != "1"; ++wait) usleep(20000);
        EXPECT_EQ(tab.evaluate("String(document.getElementById('" + folded + "').open)"), "true");
    }
    // Without scripts every block is there, folded or not, for <details>
    // to open.
    const std::string html = read_text(page);
    size_t blocks = 0;
    for (size_t at = html.find("<details class=\"texture\""); at != std::string::npos;
         at = html.find("<details class=\"texture\"", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 8u);
}

#else

TEST(ViewBrowser, EveryPictureLoadsAlignedAtTheTopAndThePageLogsNoError) {
    GTEST_SKIP() << "chromium is driven from Linux only";
}

#endif

}  // namespace
}  // namespace quorl::testing
