// The tree view: items under items, expanded and collapsed, rows 16 high.
#include "platform/commctrl.h"
#include "platform/gdi.h"

#include "platform/commctrl_host.h"
#include "comctl/controls.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace vexl::windows {
namespace {

// Pixels of indent per level; a row at depth d starts at 16 * d + 2.
constexpr LONG kTreeIndent = 16;

// ---- Tree view ---------------------------------------------------------------

struct TreeNode {
    std::u16string text;
    LPARAM param = 0;
    // TVIS_ flags; TVIS_EXPANDED decides whether the kids are shown.
    UINT state = 0;
    int image = 0;
    int selectedImage = 0;
    // TVM_GETITEMW reports 1 when this is nonzero or when kids exist.
    int children = 0;  // cChildren as set
    // nullptr for a top-level item.
    HTREEITEM parent = nullptr;
    // In display order.
    std::vector<HTREEITEM> kids;
};

struct TreeState : ControlState {
    // Owns every item of the tree, at any depth, keyed by its handle.
    std::map<HTREEITEM, TreeNode> nodes;
    std::vector<HTREEITEM> roots;
    // nullptr when nothing is selected; deleting the selected item clears it.
    HTREEITEM selected = nullptr;
};

// Items are numbered for the life of the process, so a deleted item's
// handle never names a new one.
HTREEITEM NewTreeItem()
{
    // One counter shared by every tree view in the process.
    static ULONG_PTR next = 0x1000;
    return reinterpret_cast<HTREEITEM>(next++);
}

TreeNode* NodeOf(TreeState& s, HTREEITEM item)
{
    // An unknown handle gives nullptr and adds nothing to the map.
    const auto found = s.nodes.find(item);
    return found == s.nodes.end() ? nullptr : &found->second;
}

std::vector<HTREEITEM>& SiblingsOf(TreeState& s, HTREEITEM parent)
{
    // operator[] would add an empty node for an unknown handle, so callers pass only nullptr or
    // the parent of an existing node.
    return parent == nullptr ? s.roots : s.nodes[parent].kids;
}

void DeleteSubtree(TreeState& s, HTREEITEM item)
{
    TreeNode* node = NodeOf(s, item);
    if (node == nullptr) return;
    // The descendants go first, depth first, then the item itself; taking the item out of its
    // parent's list is left to the caller.
    const std::vector<HTREEITEM> kids = node->kids;
    for (HTREEITEM kid : kids) DeleteSubtree(s, kid);
    // This keeps the caret from ever naming a deleted item.
    if (s.selected == item) s.selected = nullptr;
    s.nodes.erase(item);
}

HTREEITEM InsertTreeItem(TreeState& s, const TVINSERTSTRUCTW& insert)
{
    // Both TVI_ROOT and nullptr place the item at the top level.
    HTREEITEM parent = insert.hParent == TVI_ROOT ? nullptr : insert.hParent;
    // An unknown parent is refused before SiblingsOf could add a node for it.
    if (parent != nullptr && NodeOf(s, parent) == nullptr) return nullptr;
    std::vector<HTREEITEM>& siblings = SiblingsOf(s, parent);
    auto at = siblings.end();
    if (insert.hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
    } else if (insert.hInsertAfter != TVI_LAST && insert.hInsertAfter != nullptr) {
        const auto after = std::find(siblings.begin(), siblings.end(), insert.hInsertAfter);
        if (after != siblings.end()) at = after + 1;
    }
    const HTREEITEM item = NewTreeItem();
    TreeNode node;
    const TVITEMW& fields = insert.item;
    if (fields.mask & TVIF_TEXT) node.text = TextOf(fields.pszText);
    if (fields.mask & TVIF_PARAM) node.param = fields.lParam;
    // Only the state bits inside stateMask are kept.
    if (fields.mask & TVIF_STATE) node.state = fields.state & fields.stateMask;
    if (fields.mask & TVIF_IMAGE) node.image = fields.iImage;
    if (fields.mask & TVIF_SELECTEDIMAGE) node.selectedImage = fields.iSelectedImage;
    if (fields.mask & TVIF_CHILDREN) node.children = fields.cChildren;
    node.parent = parent;
    siblings.insert(at, item);
    s.nodes.emplace(item, std::move(node));
    return item;
}

HTREEITEM NextTreeItem(TreeState& s, UINT relation, HTREEITEM item)
{
    auto sibling = [&](int step) -> HTREEITEM {
        TreeNode* node = NodeOf(s, item);
        if (node == nullptr) return nullptr;
        const std::vector<HTREEITEM>& siblings = SiblingsOf(s, node->parent);
        // The item's index among its siblings, plus step; past either end, or for an unknown item,
        // the result is nullptr.
        const auto at = std::find(siblings.begin(), siblings.end(), item) - siblings.begin() + step;
        return at >= 0 && at < static_cast<std::ptrdiff_t>(siblings.size()) ? siblings[static_cast<std::size_t>(at)]
                                                                            : nullptr;
    };
    switch (relation) {
    case TVGN_ROOT:
        return s.roots.empty() ? nullptr : s.roots.front();
    case TVGN_NEXT:
        return sibling(1);
    case TVGN_PREVIOUS:
        return sibling(-1);
    case TVGN_PARENT: {
        TreeNode* node = NodeOf(s, item);
        return node ? node->parent : nullptr;
    }
    case TVGN_CHILD: {
        // The child of nullptr or TVI_ROOT is the first root.
        if (item == nullptr || item == TVI_ROOT) return s.roots.empty() ? nullptr : s.roots.front();
        TreeNode* node = NodeOf(s, item);
        return node && !node->kids.empty() ? node->kids.front() : nullptr;
    }
    case TVGN_CARET:
        return s.selected;
    // Any other relation yields nullptr.
    default:
        return nullptr;
    }
}

// The rows shown: each root, and the children of expanded items, in order.
void VisibleTreeRows(TreeState& s, const std::vector<HTREEITEM>& level, int depth,
                     std::vector<std::pair<HTREEITEM, int>>& rows)
{
    for (HTREEITEM item : level) {
        rows.emplace_back(item, depth);
        // Depth-first order: the kids of a collapsed item are skipped along with all their
        // descendants, whatever their own state.
        TreeNode& node = s.nodes[item];
        if (node.state & TVIS_EXPANDED) VisibleTreeRows(s, node.kids, depth + 1, rows);
    }
}

void PaintTree(HWND window, HDC dc)
{
    const RECT client = ClientOf(window);
    TreeState& s = StateOf<TreeState>(window);
    FillWindowRectColor(dc, client, COLOR_WINDOW);
    std::vector<std::pair<HTREEITEM, int>> rows;
    VisibleTreeRows(s, s.roots, 0, rows);
    LONG top = 0;
    for (const auto& [item, depth] : rows) {
        // Rows are stacked from the client's top at 0, each starting at its depth's indent.
        const RECT row{kTreeIndent * depth + 2, top, client.right, top + kRowHeight};
        const bool selected = item == s.selected;
        // The highlight covers the row from its indent to the right edge.
        if (selected) FillWindowRectColor(dc, row, COLOR_HIGHLIGHT);
        DrawWindowText(dc, window, s.nodes[item].text, row, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                       selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        top += kRowHeight;
    }
}

}  // namespace

LRESULT TreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Peek(window) == nullptr) return 0;
    TreeState& s = StateOf<TreeState>(window);
    switch (message) {
    case TVM_INSERTITEMW: {
        const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        if (insert == nullptr) return 0;
        // An insert under an unknown parent returns nullptr.
        const HTREEITEM item = InsertTreeItem(s, *insert);
        InvalidateRect(window, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(item);
    }
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        // nullptr or TVI_ROOT deletes every item.
        if (item == nullptr || item == TVI_ROOT) {
            s.nodes.clear();
            s.roots.clear();
            s.selected = nullptr;
        } else {
            TreeNode* node = NodeOf(s, item);
            if (node == nullptr) return FALSE;
            std::vector<HTREEITEM>& siblings = SiblingsOf(s, node->parent);
            // The item leaves its parent's list while its node, and so node->parent, still exists;
            // DeleteSubtree then erases the node.
            siblings.erase(std::find(siblings.begin(), siblings.end(), item));
            DeleteSubtree(s, item);
        }
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETCOUNT:
        // Counts every item, collapsed or not.
        return static_cast<LRESULT>(s.nodes.size());
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            NextTreeItem(s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        // Only TVGN_CARET is handled; nullptr clears the selection, and an unknown item is
        // refused.
        if (wParam != TVGN_CARET || (item != nullptr && NodeOf(s, item) == nullptr)) return FALSE;
        // TVIS_SELECTED moves from the old item to the new one, so the state TVM_GETITEMW reports
        // matches the caret.
        if (TreeNode* old = NodeOf(s, s.selected)) old->state &= ~TVIS_SELECTED;
        s.selected = item;
        if (TreeNode* now = NodeOf(s, item)) now->state |= TVIS_SELECTED;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TVM_EXPAND: {
        TreeNode* node = NodeOf(s, reinterpret_cast<HTREEITEM>(lParam));
        if (node == nullptr) return FALSE;
        const UINT action = static_cast<UINT>(wParam) & 3;  // TVE_COLLAPSE 1, TVE_EXPAND 2, TVE_TOGGLE 3
        // Other bits of wParam are ignored; an action of 0 changes nothing but still returns TRUE.
        if (action == 1)
            node->state &= ~TVIS_EXPANDED;
        else if (action == 2)
            node->state |= TVIS_EXPANDED;
        else if (action == 3)
            node->state ^= TVIS_EXPANDED;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(lParam);
        // The item must name an existing node through hItem.
        TreeNode* node = item ? NodeOf(s, item->hItem) : nullptr;
        if (node == nullptr) return FALSE;
        if (item->mask & TVIF_TEXT) CopyText(node->text, item->pszText, item->cchTextMax);
        if (item->mask & TVIF_PARAM) item->lParam = node->param;
        if (item->mask & TVIF_STATE) item->state = node->state & item->stateMask;
        if (item->mask & TVIF_IMAGE) item->iImage = node->image;
        if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = node->selectedImage;
        if (item->mask & TVIF_CHILDREN) item->cChildren = node->children || !node->kids.empty() ? 1 : 0;
        return TRUE;
    }
    case TVM_SETITEMW: {
        const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
        TreeNode* node = item ? NodeOf(s, item->hItem) : nullptr;
        if (node == nullptr) return FALSE;
        if (item->mask & TVIF_TEXT) node->text = TextOf(item->pszText);
        if (item->mask & TVIF_PARAM) node->param = item->lParam;
        // Only the bits inside stateMask change; for example, state 0110 with mask 0010 and new
        // state 0000 becomes 0100.
        if (item->mask & TVIF_STATE) node->state = (node->state & ~item->stateMask) | (item->state & item->stateMask);
        if (item->mask & TVIF_IMAGE) node->image = item->iImage;
        if (item->mask & TVIF_SELECTEDIMAGE) node->selectedImage = item->iSelectedImage;
        if (item->mask & TVIF_CHILDREN) node->children = item->cChildren;
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case WM_ERASEBKGND:
        // PaintTree fills the whole client itself, so erasing is skipped.
        return 1;
    case WM_PAINT:
        return PaintWith(window, [&](HDC dc) { PaintTree(window, dc); });
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace vexl::windows
