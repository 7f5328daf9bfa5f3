"""Prints the selected headword of the viewer's word search, read over AT-SPI
(the viewer runs with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). Exit 1 when no
search is open, 2 when the viewer is not on the bus."""
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def main():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != '센달로':
            continue
        for node in walk(app):
            if node.get_role_name() == 'dialog' and node.get_name() == '단어찾기':
                for item in walk(node):
                    if item.get_role_name() == 'list item' and \
                            item.get_state_set().contains(Atspi.StateType.SELECTED):
                        print(item.get_name())
                        return 0
                print('')
                return 0
        return 1
    return 2


sys.exit(main())
