"""A newcomer's first hour with the built application, in a real window: the tour, the empty
library, a book added by hand with a picture for its cover, a book list imported through the file
dialog, a search, pictures for two imported books, a book's page, a copy with a price, a borrower,
a loan and its return, the catalogue exported to a file and read back, changes a linked computer
sent reviewed and approved, the dark theme and another language, and a round of each game. The pictures, the list and the file dialogs' folder are in
the fresh profile's documents folder. With "--narrow", on a screen 400 pixels wide, a phone's
width: the window within the screen, a book by hand and a list through the file dialogs (whose
rows keep their texts apart), the library's toolbar whole and End in the grid, the last covers
clear of the floating buttons, and the review of a linked computer's changes. Run by
tests/walk/run."""

import os
import sys
import time

import pyatspi

from driver import App, WalkFailure, Walker, screen_pixel
from held_changes import hold_changes

BOOKS_CSV = """Title,Author,ISBN
Dune,Frank Herbert,9780441013593
Emma,Jane Austen,9780141439587
Kim,Rudyard Kipling,9780141442372
Middlemarch,George Eliot,9780141439549
Persuasion,Jane Austen,9780141439686
Ulysses,James Joyce,9780199535675
"""


def png(colour, size=120):
    """A plain square picture of one colour, as a PNG file's bytes."""
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    row = b"\x00" + bytes(colour) * size
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * size)) + chunk(b"IEND", b""))


COVERS = {"cover-red.png": (200, 40, 40), "cover-green.png": (40, 160, 60),
          "cover-blue.png": (40, 70, 200)}


def main():
    narrow = "--narrow" in sys.argv
    program, home = [a for a in sys.argv[1:] if a != "--narrow"][:2]
    documents = os.path.join(home, "Documents")
    os.makedirs(documents, exist_ok=True)
    with open(os.path.join(documents, "books.csv"), "w", encoding="utf-8") as f:
        f.write(BOOKS_CSV)
    for name, colour in COVERS.items():
        with open(os.path.join(documents, name), "wb") as f:
            f.write(png(colour))

    env = dict(os.environ)
    env.update({"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                "QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LANG": "en_GB.UTF-8"})
    app = App(program, os.path.join(home, "vellumora.log"), env)
    ui = Walker(app, wheel_at=(200, 450) if narrow else (700, 450))
    started = time.monotonic()
    try:
        ui.wait("the application on the accessibility bus (at-spi2-core installed?)",
                app.root, seconds=60)
        (journey_narrow if narrow else journey)(ui, documents)
    except Exception as error:
        print(f"The walk failed: {error}", flush=True)
        app.stop()
        return 1
    app.check()
    app.stop()
    total = time.monotonic() - started
    for title, seconds in ui.steps:
        print(f"{seconds:6.1f} s  {title}")
    print(f"The walk passed in {total:.0f} s.")
    return 0


def journey(ui, documents):
    ui.step("the tour", lambda: tour(ui))
    ui.step("a book added by hand", lambda: add_by_hand(ui))
    ui.step("a book list imported through the file dialog", lambda: import_list(ui))
    ui.step("a search", lambda: search(ui))
    ui.step("covers for two imported books", lambda: covers(ui))
    ui.step("a book's page", lambda: open_book(ui))
    ui.step("the sales module switched on", lambda: sales_on(ui))
    ui.step("a copy with a price", lambda: copy_with_price(ui))
    ui.step("a borrower added by hand", lambda: add_contact(ui))
    ui.step("a loan and its return", lambda: lend_and_return(ui))
    exported = []
    ui.step("the catalogue exported to a file",
            lambda: exported.append(export_catalogue(ui, documents)))
    ui.step("the catalogue read back from that file", lambda: restore_catalogue(ui, exported[0]))
    ui.step("changes from a linked computer reviewed and approved",
            lambda: review_changes(ui, os.path.dirname(documents)))
    ui.step("another theme and another language", lambda: theme_and_language(ui))
    ui.step("a round of hangman", lambda: hangman(ui))
    ui.step("a round of memory", lambda: memory(ui))
    ui.step("a round of the sliding puzzle", lambda: puzzle(ui))


NARROW = 400


def journey_narrow(ui, documents):
    ui.step("the tour", lambda: tour(ui))
    ui.step("the window within the screen", lambda: window_fits(ui))
    ui.step("a book added by hand", lambda: add_by_hand(ui))
    ui.step("a book list imported through the file dialog", lambda: import_list(ui))
    ui.step("the toolbar whole, End in the grid, the last covers clear of the buttons",
            lambda: narrow_library(ui))
    ui.step("changes from a linked computer reviewed and approved",
            lambda: review_changes(ui, os.path.dirname(documents)))


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def window_fits(ui):
    frames = ui.find_all(role="frame")
    if not frames:
        raise WalkFailure("the application shows no window")
    x, _, width, _ = ui.extents(frames[0])
    if x < 0 or x + width > NARROW:
        raise WalkFailure(f"the window spans {x} to {x + width} on a screen {NARROW} wide")


def rows_apart(ui, dialog):
    """Each file row of a file dialog shows its texts (name, size, date) apart, on the screen."""
    rows = ui.find_all(role="list item", within=dialog)
    if not rows:
        raise WalkFailure(f"the dialog {dialog.name!r} lists no file")
    for row in rows:
        texts = [(label.name, ui.extents(label))
                 for label in ui.find_all(role="label", within=row) if label.name]
        for i, (name, box) in enumerate(texts):
            if box[0] < 0 or box[0] + box[2] > ui_width(ui):
                raise WalkFailure(f"the file row's {name!r} runs off the screen")
            for other, other_box in texts[i + 1:]:
                if overlap(box, other_box):
                    raise WalkFailure(f"the file row draws {name!r} over {other!r}")


def ui_width(ui):
    frames = ui.find_all(role="frame")
    return ui.extents(frames[0])[2] if frames else 10000


def narrow_library(ui):
    ui.click("Library", "push button")
    count = ui.expect("7 books", contains=True)
    x, _, width, _ = ui.extents(count)
    if x < 0 or x + width > NARROW:
        raise WalkFailure(f"the book count spans {x} to {x + width}, cut at {NARROW}")
    titles = {line.split(",")[0] for line in BOOKS_CSV.splitlines()[1:]}
    titles.add("The Left Hand of Darkness")

    def places():
        return {(label.name, ui.extents(label)[1]) for label in ui.find_all(role="label")
                if label.name in titles}
    before = places()
    ui.key("End")
    ui.wait("End to move the grid", lambda: places() != before)
    time.sleep(0.5)
    buttons = [ui.extents(b) for b in (ui.find("Add a book", "push button"),
                                       ui.find("Scan a book", "push button")) if b is not None]
    if not buttons:
        raise WalkFailure("the library shows no floating buttons")
    for label in ui.find_all(role="label"):
        if label.name in titles:
            for box in buttons:
                if overlap(ui.extents(label), box):
                    raise WalkFailure(f"a floating button covers the title {label.name!r}")
    ui.key("Home")
    ui.wait("Home to move the grid back", lambda: places() == before)


def tour(ui):
    ui.expect("Welcome to Vellumora", seconds=40)
    ui.click("Next", "push button")
    ui.expect("2 / 3", "label")
    ui.click("Next", "push button")
    ui.click("Get started", "push button")
    ui.expect("Your library starts here", "label")


def add_by_hand(ui):
    ui.click("Add a book", "push button")
    ui.expect("Add a book", "label")
    # A look-up with no catalogue in reach (the walk's machine has no way out): the form says so
    # and stays as it was, and the failed request leaves nothing in the log.
    ui.fill("Enter an ISBN to fill in the details", "9780441478125")
    ui.click("Look up this ISBN", "push button")
    ui.wait("the look-up's answer", lambda: any(
        ui.find(text, contains=True) for text in (
            "No details found for this ISBN", "You seem to be offline",
            "Could not look up this ISBN", "Book details filled in")))
    ui.fill("Enter the book's title", "The Left Hand of Darkness")
    ui.fill("Type an author's name", "Ursula K. Le Guin")
    ui.key("Return")
    choose_cover(ui, "cover-red.png")
    ui.gone("No cover yet", "label")
    # The new book's page.
    # A narrow form's bar says "Save" where a wide one says "Save book".
    save = ui.find("Save book", "push button") or ui.expect("Save", "push button")
    ui.click(save, until=lambda: ui.find("The Left Hand of Darkness", "label"))
    ui.expect("Lend this book", "push button")
    ui.click("Back", "push button")
    ui.expect("The Left Hand of Darkness", contains=True)


def choose_cover(ui, name):
    """The form's cover from a picture file, through the file dialog."""
    dialog = ui.click(ui.seek("Choose an image file", "push button"),
                      until=lambda: ui.find("Choose an image file", "dialog"))
    rows_apart(ui, dialog)
    ui.click(name, "label", within=dialog)
    ui.click("Open", "push button", within=dialog)
    ui.closed("Choose an image file")


def settings_entry(ui, group, entry, role="push button", seconds=None):
    """The settings page's entry, its group opened first unless it is open already. A narrow
    window reaches the settings through the bottom bar's "More"."""
    if ui.find("Settings", "push button") is None and ui.find("More", contains=False):
        ui.click("More", until=lambda: ui.find("Settings"))
        ui.click("Settings")
    else:
        ui.click("Settings", "push button")
    ui.expect(group, "push button")
    if ui.find(entry, role) is None:
        ui.click(group, "push button")
    return ui.seek(entry, role, seconds=seconds)


def confirm(ui, dialog):
    """The confirming button of a dialog: the last of its buttons."""
    buttons = ui.find_all(role="push button", within=dialog)
    if not buttons:
        raise WalkFailure(f"the dialog {dialog.name!r} has no button")
    ui.click(buttons[-1])


def import_list(ui):
    dialog = ui.click(settings_entry(ui, "Content", "Import a book list"),
                      until=lambda: ui.find("Import a book list", "dialog"))
    rows_apart(ui, dialog)
    ui.click("books.csv", "label", within=dialog)
    ui.click("Open", "push button", within=dialog)
    ui.expect("6 books imported", contains=True)


def search(ui):
    ui.click("Library", "push button")
    ui.click("Search books", "push button")
    ui.type("Persuasion")
    ui.expect("Persuasion", contains=True)
    ui.gone("Middlemarch")


def covers(ui):
    for title, cover in (("Emma", "cover-green.png"), ("Kim", "cover-blue.png")):
        ui.click("Library", "push button")
        ui.click(ui.seek(title, "label"))
        ui.click("Edit", "push button")
        choose_cover(ui, cover)
        ui.expect("Cover updated", contains=True)
        ui.click("Save changes", "push button")
        ui.expect("Copies", "push button")


def open_book(ui):
    ui.click("Library", "push button")
    ui.click(ui.seek("Persuasion", "label"))
    ui.expect("Copies", "push button")
    ui.expect("Jane Austen", "label")


def sales_on(ui):
    ui.click(settings_entry(ui, "Modules", "Sales"))


def copy_with_price(ui):
    # An imported book has no copy yet (the list import records none): one is added here, with
    # its price, before the book can be lent.
    ui.click("Library", "push button")
    ui.click(ui.seek("Persuasion", "label"))
    ui.click("Copies", "push button")
    ui.click("Add a copy", "push button")
    ui.fill("Price", "12.50")
    ui.click("Save", "push button", within=ui.expect(role="dialog"))
    ui.expect("Copy #1", "label")
    ui.expect("12.5", "label", contains=True)
    ui.click("Back", "push button")


def add_contact(ui):
    ui.click("Network", "push button")
    ui.click("Add a contact", "push button")
    ui.click("Enter manually", "push button", within=ui.expect(role="dialog"))
    ui.fill("Name", "Margaret Dashwood", "text")
    ui.fill("Email", "margaret@example.org", "text")
    ui.click("Save", "push button")
    ui.expect("Margaret Dashwood", contains=True)


def lend_and_return(ui):
    ui.click("Library", "push button")
    ui.click(ui.seek("Persuasion", "label"))
    dialog = ui.click("Lend this book", "push button", until=lambda: ui.find(role="dialog"))
    ui.click("Borrower", "combo box", within=dialog)
    ui.click("Margaret Dashwood", contains=True)
    ui.click("Lend", "push button", within=ui.expect(role="dialog"))
    ui.expect("Lent to Margaret Dashwood", "label")
    ui.click("Loans", "push button")
    ui.click("Lent", "push button")
    loan = ui.expect("Persuasion. Lent to: Margaret Dashwood", "push button", contains=True)
    ui.click("Mark returned", "push button", within=loan)
    ui.expect("Persuasion. Lent to: Margaret Dashwood. Returned", "push button")


def export_catalogue(ui, documents):
    dialog = ui.click(settings_entry(ui, "Backup and data", "Export the catalogue"),
                      until=lambda: ui.find("Save the catalogue", "dialog"))
    ui.click("Save", "push button", within=dialog)
    saved = ui.expect("Saved to " + documents, contains=True)
    path = saved.name.split("Saved to ", 1)[1].strip()
    if not os.path.isfile(path) or os.path.getsize(path) == 0:
        raise WalkFailure(f"the export says {path} but no such file was written")
    return path


def restore_catalogue(ui, exported):
    # A book deleted after the export comes back with it.
    ui.click("Library", "push button")
    ui.click(ui.seek("Ulysses", "label"))
    ui.click("Delete", "push button")
    confirm(ui, ui.expect("Delete this book?", "dialog"))
    ui.expect("Middlemarch", "label")
    ui.gone("Ulysses")

    # Asked first whether the library may be overwritten.
    confirm(ui, ui.click(settings_entry(ui, "Backup and data", "Import a catalogue file"),
                         until=lambda: ui.find(role="dialog")))
    dialog = ui.expect("Import a catalogue file", "dialog")
    ui.click(os.path.basename(exported), "label", within=dialog)
    ui.click("Open", "push button", within=dialog)
    ui.closed("Import a catalogue file")
    ui.gone("Working…", seconds=60)
    ui.click("Library", "push button")
    ui.expect("Ulysses", "label")


def review_changes(ui, home):
    """Changes another computer of the library sent wait for review: the linked devices' page
    says so, its review page shows each one, and approving them all brings them in."""
    held = hold_changes(home)
    # At the end of a long group: the wheel takes a while to get there.
    ui.click(settings_entry(ui, "Modules", "Linked devices", seconds=45))
    ui.expect("Office PC", contains=True)
    waiting = ui.expect(f"Waiting for your review: {held}", "label")
    ui.click(waiting, until=lambda: ui.find("Review", "label"))
    ui.click("Review", "label")
    ui.expect("Review changes", contains=True)
    ui.expect("Emma: A Novel", contains=True)
    ui.click(ui.seek("Approve all", "push button"))
    ui.expect("Nothing to review", contains=True, seconds=30)
    ui.click("Library", "push button")
    ui.seek("The Lathe of Heaven", "label")
    ui.seek("Emma: A Novel", contains=True)


def theme_and_language(ui):
    dark = settings_entry(ui, "Appearance", "Dark")
    # The page's background, right of its column.
    if brightness(screen_pixel(1260, 780)) < 0.6:
        raise WalkFailure("the page is dark before the dark theme was chosen")
    ui.click(dark)
    ui.wait("the page to turn dark", lambda: brightness(screen_pixel(1260, 780)) < 0.3)

    ui.click(settings_entry(ui, "Languages and location", "Interface language", "combo box"))
    ui.click("Français", "label", within=ui.expect(role="dialog"))
    ui.expect("Réglages", "push button")
    ui.expect("Langue de l'interface", "combo box")
    # A long session's switches: German, French and English in turn, each laid out again by the
    # navigation and the page (a layout that never settled logged a polish loop at each one).
    box = "Langue de l'interface"
    for _ in range(3):
        for language, settings, entry in (("Deutsch", "Einstellungen", "Sprache der Oberfläche"),
                                          ("Français", "Réglages", "Langue de l'interface"),
                                          ("English", "Settings", "Interface language")):
            ui.click(ui.seek(box, "combo box"))
            ui.click(language, "label", within=ui.expect(role="dialog"))
            ui.expect(settings, "push button")
            box = entry
    ui.expect("Settings", "push button")
    # And every theme, ending on the dark one again for the rest of the walk.
    for theme in ("Minimal", "Classic", "Dark"):
        ui.click(settings_entry(ui, "Appearance", theme))
    ui.app.check()


def hangman(ui):
    ui.click("Games", "push button")
    ui.click("Hangman", contains=True)
    ui.click("Easy", "check box")
    ui.click("Start", "push button")
    ui.expect("E", "push button")
    # Letters from the most frequent on, until the round ends (found or not).
    for letter in "EAIOTNSRHLDCUMPGBYFWKVJXQZ":
        if ui.find("Play again", "push button"):
            break
        key = ui.find(letter, "push button")
        if key is not None and key.getState().contains(pyatspi.STATE_SENSITIVE):
            ui.click(key)
    ui.seek("Play again", "push button")
    ui.wait("the round's outcome", lambda: ui.find("Well done, you found it!") or
            ui.find("Not this time"))
    ui.click(ui.seek("Back to menu", "push button"))


FACE_DOWN = "Face-down card"


def memory(ui):
    ui.click("Games", "push button")
    ui.click("Memory", contains=True)
    ui.click("Easy", "check box")
    ui.click("Play", contains=True)
    ui.expect(FACE_DOWN, "push button")
    cards = ui.find_all(FACE_DOWN, "push button")
    # Turned cards tell their book's title; two that differ turn back. What was seen is kept.
    seen, done = {}, set()

    def turn(index):
        # A tap while the last pair still settles is not taken: the player taps again.
        for _ in range(4):
            ui.click(cards[index])
            try:
                return ui.wait("the card to turn", lambda: cards[index].name != FACE_DOWN and
                               cards[index].name, seconds=1.5)
            except WalkFailure:
                continue
        raise WalkFailure(f"card {index + 1} did not turn")

    def unseen(*but):
        return next(i for i in range(len(cards)) if i not in seen and i not in but)

    for _ in range(2 * len(cards)):
        if len(done) == len(cards):
            break
        known = [(i, j) for i in seen for j in seen
                 if i < j and seen[i] == seen[j] and i not in done]
        if known:
            first, second = known[0]
            turn(first)
            turn(second)
        else:
            first = unseen()
            seen[first] = turn(first)
            second = next((i for i, t in seen.items()
                           if t == seen[first] and i != first and i not in done), None)
            if second is None:
                second = unseen(first)
            seen[second] = turn(second)
        if seen[first] == seen[second]:
            done.update((first, second))
        else:
            ui.wait("the two cards to turn back", lambda: cards[first].name == FACE_DOWN and
                    cards[second].name == FACE_DOWN)
    ui.seek("Play again", "push button")
    ui.click("Back", "push button")


def puzzle(ui):
    ui.click("Games", "push button")
    ui.click("Sliding puzzle", contains=True)
    ui.click("Easy", "check box")
    ui.click("Play", contains=True)
    ui.expect("8", "push button")
    tiles = {int(t.name): t for t in ui.find_all(role="push button")
             if t.name.isdigit() and 1 <= int(t.name) <= 8}
    if len(tiles) != 8:
        raise WalkFailure(f"the board shows {len(tiles)} numbered tiles, not 8")
    # Cells from where the tiles stand: every column and row holds at least two of them.
    places = {n: ui.centre(t) for n, t in tiles.items()}
    xs = sorted({x for x, _ in places.values()})
    ys = sorted({y for _, y in places.values()})
    if len(xs) != 3 or len(ys) != 3:
        raise WalkFailure(f"the tiles stand in {len(xs)} columns and {len(ys)} rows")
    board = [0] * 9
    for n, (x, y) in places.items():
        board[ys.index(y) * 3 + xs.index(x)] = n
    def slid(number, before):
        try:
            return ui.centre(tiles[number]) != before
        except Exception:
            return True  # the board went: the last move solved it

    for number in solve_puzzle(tuple(board)):
        before = ui.centre(tiles[number])
        ui.click(tiles[number])
        ui.wait(f"tile {number} to slide", lambda: slid(number, before))
    ui.seek("Play again", "push button")
    ui.click("Back", "push button")


def solve_puzzle(board):
    """The tiles to move, in order, from `board` (row-major, 0 the gap) to 1 … 8 and the gap
    last: A* over the boards, with the tiles' distances from home as its estimate."""
    import heapq
    goal = (1, 2, 3, 4, 5, 6, 7, 8, 0)

    def estimate(b):
        return sum(abs(i // 3 - (v - 1) // 3) + abs(i % 3 - (v - 1) % 3)
                   for i, v in enumerate(b) if v)
    frontier = [(estimate(board), 0, board)]
    came = {board: None}
    cost = {board: 0}
    while frontier:
        _, steps, b = heapq.heappop(frontier)
        if b == goal:
            moves = []
            while came[b] is not None:
                b, moved = came[b]
                moves.append(moved)
            return moves[::-1]
        gap = b.index(0)
        for near in (gap - 3, gap + 3, gap - 1 if gap % 3 else -1, gap + 1 if gap % 3 < 2 else -1):
            if not 0 <= near < 9:
                continue
            nb = list(b)
            nb[gap], nb[near] = nb[near], 0
            nb = tuple(nb)
            if nb not in cost or steps + 1 < cost[nb]:
                cost[nb] = steps + 1
                came[nb] = (b, b[near])
                heapq.heappush(frontier, (steps + 1 + estimate(nb), steps + 1, nb))
    raise WalkFailure(f"the board {board} cannot be solved")


def brightness(colour):
    r, g, b = colour
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255


if __name__ == "__main__":
    sys.exit(main())
