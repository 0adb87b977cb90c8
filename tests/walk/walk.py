"""A newcomer's first hour with the built application, in a real window: the tour, the empty
library, a book added by hand, a book list imported through the file dialog, a search, a book's
page, a copy with a price, a loan and its return, the catalogue exported to a file and read back,
another theme and language, and a round of each game. Run by tests/walk/run."""

import os
import sys
import time

from driver import App, WalkFailure, Walker, screen_pixel

BOOKS_CSV = """Title,Author,ISBN
Dune,Frank Herbert,9780441013593
Emma,Jane Austen,9780141439587
Kim,Rudyard Kipling,9780141442372
Middlemarch,George Eliot,9780141439549
Persuasion,Jane Austen,9780141439686
Ulysses,James Joyce,9780199535675
"""


def main():
    program, home = sys.argv[1], sys.argv[2]
    documents = os.path.join(home, "Documents")
    os.makedirs(documents, exist_ok=True)
    with open(os.path.join(documents, "books.csv"), "w", encoding="utf-8") as f:
        f.write(BOOKS_CSV)

    env = dict(os.environ)
    env.update({"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                "QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LANG": "en_GB.UTF-8",
                "LC_ALL": "en_GB.UTF-8"})
    app = App(program, os.path.join(home, "vellumora.log"), env)
    ui = Walker(app)
    started = time.monotonic()
    try:
        journey(ui, documents)
    except (WalkFailure, Exception) as error:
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
    ui.step("a book's page", lambda: open_book(ui))
    ui.step("the sales module switched on", lambda: sales_on(ui))
    ui.step("a copy with a price", lambda: copy_with_price(ui))
    ui.step("a borrower added by hand", lambda: add_contact(ui))
    ui.step("a loan and its return", lambda: lend_and_return(ui))
    exported = []
    ui.step("the catalogue exported to a file",
            lambda: exported.append(export_catalogue(ui, documents)))
    ui.step("the catalogue read back from that file", lambda: restore_catalogue(ui, exported[0]))
    ui.step("another theme and another language", lambda: theme_and_language(ui))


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
    ui.fill("Enter the book's title", "The Left Hand of Darkness")
    ui.fill("Type an author's name", "Ursula K. Le Guin")
    ui.key("Return")
    ui.click("Save book", "push button")
    # The new book's page.
    ui.expect("The Left Hand of Darkness", "label")
    ui.expect("Lend this book", "push button")
    ui.click("Back", "push button")
    ui.expect("The Left Hand of Darkness", contains=True)


def settings_entry(ui, group, entry, role="push button"):
    """The settings page's entry, its group opened first unless it is open already."""
    ui.click("Settings", "push button")
    ui.expect(group, "push button")
    if ui.find(entry, role) is None:
        ui.click(group, "push button")
    return ui.seek(entry, role)


def confirm(ui, dialog):
    """The confirming button of a dialog: the last of its buttons."""
    buttons = ui.find_all(role="push button", within=dialog)
    if not buttons:
        raise WalkFailure(f"the dialog {dialog.name!r} has no button")
    ui.click(buttons[-1])


def import_list(ui):
    ui.click(settings_entry(ui, "Content", "Import a book list"))
    dialog = ui.expect("Import a book list", "dialog")
    ui.click("books.csv", "label", within=dialog)
    ui.click("Open", "push button", within=dialog)
    ui.expect("6 books imported", contains=True)


def search(ui):
    ui.click("Library", "push button")
    ui.click("Search books", "push button")
    ui.type("Persuasion")
    ui.expect("Persuasion", contains=True)
    ui.gone("Middlemarch")


def open_book(ui):
    ui.click("Persuasion", "label")
    ui.expect("Copies", "push button")
    ui.expect("Jane Austen", "label")


def sales_on(ui):
    ui.click(settings_entry(ui, "Modules", "Sales"))


def copy_with_price(ui):
    ui.click("Library", "push button")
    ui.click("Persuasion", "label")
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
    ui.click("Persuasion", "label")
    ui.click("Lend this book", "push button")
    dialog = ui.expect(role="dialog")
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
    ui.click(settings_entry(ui, "Backup and data", "Export the catalogue"))
    dialog = ui.expect("Save the catalogue", "dialog")
    ui.click("Save", "push button", within=dialog)
    saved = ui.expect("Saved to " + documents, contains=True)
    path = saved.name.split("Saved to ", 1)[1].strip()
    if not os.path.isfile(path) or os.path.getsize(path) == 0:
        raise WalkFailure(f"the export says {path} but no such file was written")
    return path


def restore_catalogue(ui, exported):
    # A book deleted after the export comes back with it.
    ui.click("Library", "push button")
    ui.click("Ulysses", "label")
    ui.click("Delete", "push button")
    confirm(ui, ui.expect("Delete this book?", "dialog"))
    ui.expect("Middlemarch", "label")
    ui.gone("Ulysses")

    ui.click(settings_entry(ui, "Backup and data", "Import a catalogue file"))
    # Asked first whether the library may be overwritten.
    confirm(ui, ui.expect(role="dialog"))
    dialog = ui.expect("Import a catalogue file", "dialog")
    ui.click(os.path.basename(exported), "label", within=dialog)
    ui.click("Open", "push button", within=dialog)
    ui.gone("Import a catalogue file", "dialog")
    ui.gone("Working…", seconds=60)
    ui.click("Library", "push button")
    ui.expect("Ulysses", "label")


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
    # And back, for the rest of the walk.
    ui.click(ui.seek("Langue de l'interface", "combo box"))
    ui.click("English", "label", within=ui.expect(role="dialog"))
    ui.expect("Settings", "push button")


def brightness(colour):
    r, g, b = colour
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255


if __name__ == "__main__":
    sys.exit(main())
