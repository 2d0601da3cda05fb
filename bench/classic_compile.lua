-- Compiles a program of bench/classic/ (plain Lua 5.4, which runs it as it
-- is) to the bytecode assembler's text (tools/DataFile/DataFileWriter_Code.h),
-- so that both sides of bench/compare_lua.sh run one source.
--
-- The programs keep to a small part of Lua, translated as a script compiler
-- would: top-level locals and tables become global variables and arrays,
-- functions become scripts (parameters read as argument0.., or copied into
-- locals when the function writes or indexes them), locals of a function its
-- local variables, numeric for loops a counted loop over a local. Tables are
-- indexed by name only (t[i], never f()[i]); a table element is written only
-- through the variable that made the table. Library calls map to built-ins:
-- print, tostring, tonumber, os.getenv, math.sqrt/floor/abs, #s, s:sub(i, j),
-- s:byte(i), s:upper(), s:find(p, 1, true), string.char(c). A number joined to a text with ".."
-- goes through string(); integer operations stay in the range where Lua's
-- integers and the engine's reals agree, and % and // take no negative
-- operand.
--
-- With --general, the program is written in forms another compiler may
-- legally emit where ours has shorter ones: top-level names become the
-- running instance's variables (so its tables are self arrays), every
-- variable is read and written through push.v / pop.v.v with its scope
-- (local., self.), a constant is pushed typed (push.e, push.i) and converted
-- to a value (conv.i.v) before an operation, and every index is computed as
-- a value and converted (conv.v.i) before the element access. Comparisons
-- with a constant keep it typed (set.i.v le), and loop counters step with
-- add.i.v.
--
-- Usage: lua5.4 bench/classic_compile.lua [--general] <program.lua>  (the text on stdout)

local general = arg[1] == "--general"
local path = assert(arg[general and 2 or 1], "usage: classic_compile.lua [--general] <program.lua>")
local source = assert(io.open(path)):read("a")

---------------------------------------------------------------- lexer
local tokens = {}
do
  local i, line = 1, 1
  local symbols = { "...", "==", "~=", "<=", ">=", "//", "..", "<<", ">>",
    "+", "-", "*", "/", "%", "^", "#", "&", "~", "|", "<", ">", "=", "(", ")", "{", "}",
    "[", "]", ";", ":", ",", "." }
  local keywords = {}
  for w in ("and break do else elseif end false for function if in local nil not or repeat return then true until while"):gmatch("%a+") do
    keywords[w] = true
  end
  while i <= #source do
    local c = source:sub(i, i)
    if c == "\n" then
      line = line + 1; i = i + 1
    elseif c:match("%s") then
      i = i + 1
    elseif source:sub(i, i + 1) == "--" then
      local j = source:find("\n", i) or #source + 1
      i = j
    elseif c:match("[%a_]") then
      local word = source:match("^[%w_]+", i)
      tokens[#tokens + 1] = { t = keywords[word] and word or "name", v = word, line = line }
      i = i + #word
    elseif c:match("%d") then
      local text = source:match("^0[xX]%x+", i) or source:match("^%d+%.?%d*[eE][%+%-]?%d+", i) or source:match("^%d+%.?%d*", i)
      tokens[#tokens + 1] = { t = "number", v = tonumber(text), text = text, line = line }
      i = i + #text
    elseif c == '"' or c == "'" then
      local j, parts = i + 1, {}
      while source:sub(j, j) ~= c do
        local d = source:sub(j, j)
        if d == "\\" then
          local e = source:sub(j + 1, j + 1)
          parts[#parts + 1] = ({ n = "\n", t = "\t", ["\\"] = "\\", ['"'] = '"', ["'"] = "'" })[e] or error("escape \\" .. e)
          j = j + 2
        else
          parts[#parts + 1] = d
          j = j + 1
        end
      end
      tokens[#tokens + 1] = { t = "string", v = table.concat(parts), line = line }
      i = j + 1
    else
      local found
      for _, s in ipairs(symbols) do
        if source:sub(i, i + #s - 1) == s then found = s break end
      end
      if not found then error("line " .. line .. ": unexpected " .. c) end
      tokens[#tokens + 1] = { t = found, line = line }
      i = i + #found
    end
  end
  tokens[#tokens + 1] = { t = "eof", line = line }
end

---------------------------------------------------------------- parser
local pos = 1
local function peek() return tokens[pos] end
local function fail(what) error("line " .. peek().line .. ": " .. what, 0) end
local function accept(t) if peek().t == t then pos = pos + 1 return tokens[pos - 1] end end
local function expect(t) return accept(t) or fail("expected " .. t .. ", found " .. peek().t) end

local block, expression

-- Binary operators by precedence (Lua's, low to high); ".." is right-associative.
local precedence = {
  ["or"] = 1, ["and"] = 2,
  ["<"] = 3, [">"] = 3, ["<="] = 3, [">="] = 3, ["~="] = 3, ["=="] = 3,
  ["|"] = 4, ["~"] = 5, ["&"] = 6, ["<<"] = 7, [">>"] = 7, [".."] = 9,
  ["+"] = 10, ["-"] = 10, ["*"] = 11, ["/"] = 11, ["//"] = 11, ["%"] = 11,
}
local UNARY = 12

local function arguments()
  expect("(")
  local list = {}
  if not accept(")") then
    repeat list[#list + 1] = expression() until not accept(",")
    expect(")")
  end
  return list
end

local function primary()
  local tok = peek()
  if accept("number") then return { k = "number", v = tok.v, integer = math.type(tok.v) == "integer" } end
  if accept("string") then return { k = "string", v = tok.v } end
  if accept("true") then return { k = "bool", v = true } end
  if accept("false") then return { k = "bool", v = false } end
  if accept("(") then
    local e = expression()
    expect(")")
    return e
  end
  if accept("{") then
    local items = {}
    if not accept("}") then
      repeat items[#items + 1] = expression() until not accept(",")
      expect("}")
    end
    return { k = "table", items = items }
  end
  local name = expect("name").v
  -- Library names: math.sqrt, string.char, os.getenv.
  while peek().t == "." do
    pos = pos + 1
    name = name .. "." .. expect("name").v
  end
  if peek().t == "[" then
    pos = pos + 1
    local index = expression()
    expect("]")
    return { k = "index", name = name, index = index }
  end
  if peek().t == "(" then return { k = "call", fn = name, args = arguments() } end
  if accept(":") then
    local method = expect("name").v
    return { k = "method", object = { k = "name", name = name }, method = method, args = arguments() }
  end
  return { k = "name", name = name }
end

function expression(limit)
  limit = limit or 0
  local left
  if accept("-") then left = { k = "unary", op = "-", e = expression(UNARY) }
  elseif accept("not") then left = { k = "unary", op = "not", e = expression(UNARY) }
  elseif accept("#") then left = { k = "unary", op = "#", e = expression(UNARY) }
  else left = primary() end
  while true do
    local op = peek().t
    local p = precedence[op]
    if not p or p <= limit then return left end
    pos = pos + 1
    local right = expression(op == ".." and p - 1 or p)
    left = { k = "binary", op = op, l = left, r = right }
  end
end

local function names()
  local list = { expect("name").v }
  while accept(",") do list[#list + 1] = expect("name").v end
  return list
end

local function expressions()
  local list = { expression() }
  while accept(",") do list[#list + 1] = expression() end
  return list
end

local function statement()
  if accept("local") then
    if accept("function") then
      local name = expect("name").v
      expect("(")
      local params = {}
      if not accept(")") then params = names() expect(")") end
      local body = block()
      expect("end")
      return { k = "function", name = name, params = params, body = body }
    end
    local list = names()
    local values = accept("=") and expressions() or {}
    return { k = "local", names = list, values = values }
  end
  if accept("function") then
    local name = expect("name").v
    expect("(")
    local params = {}
    if not accept(")") then params = names() expect(")") end
    local body = block()
    expect("end")
    return { k = "function", name = name, params = params, body = body }
  end
  if accept("if") then
    local s = { k = "if", conditions = {}, blocks = {} }
    repeat
      s.conditions[#s.conditions + 1] = expression()
      expect("then")
      s.blocks[#s.blocks + 1] = block()
    until not accept("elseif")
    if accept("else") then s.otherwise = block() end
    expect("end")
    return s
  end
  if accept("while") then
    local condition = expression()
    expect("do")
    local body = block()
    expect("end")
    return { k = "while", condition = condition, body = body }
  end
  if accept("for") then
    local var = expect("name").v
    expect("=")
    local first = expression()
    expect(",")
    local last = expression()
    local step = accept(",") and expression() or { k = "number", v = 1, integer = true }
    expect("do")
    local body = block()
    expect("end")
    return { k = "for", var = var, first = first, last = last, step = step, body = body }
  end
  if accept("return") then
    local values = {}
    if peek().t ~= "end" and peek().t ~= "else" and peek().t ~= "elseif" and peek().t ~= "eof" then values = expressions() end
    return { k = "return", values = values }
  end
  if accept("break") then return { k = "break" } end
  if accept("do") then
    local body = block()
    expect("end")
    return { k = "do", body = body }
  end
  local e = primary()
  if e.k == "call" or e.k == "method" then return { k = "call", e = e } end
  local targets = { e }
  while accept(",") do targets[#targets + 1] = primary() end
  expect("=")
  return { k = "assign", targets = targets, values = expressions() }
end

function block()
  local list = {}
  while true do
    local t = peek().t
    if t == "end" or t == "else" or t == "elseif" or t == "eof" then return list end
    list[#list + 1] = statement()
    accept(";")
  end
end

local chunk = block()
expect("eof")

---------------------------------------------------------------- code generation
local out = {}
local function emit(line)
  if general then line = line:gsub("^push%.i%.e ", "push.e ") end
  out[#out + 1] = "    " .. line
end
local labelCount = 0
local function newLabel() labelCount = labelCount + 1 return "L" .. labelCount end
local function place(label) out[#out + 1] = label .. ":" end

local globals, functions = {}, {}
for _, s in ipairs(chunk) do
  if s.k == "local" then for _, n in ipairs(s.names) do globals[n] = true end end
  if s.k == "function" then functions[s.name] = s end
end

-- The function being compiled: its parameters (name -> index), the
-- parameters kept in locals, its locals, the names that always hold text.
local fn

-- Walks every statement and expression of a block.
local function walk(list, visit)
  local function expr(e)
    if type(e) ~= "table" then return end
    visit(e)
    for _, key in ipairs({ "l", "r", "e", "index", "object" }) do expr(e[key]) end
    for _, key in ipairs({ "args", "items" }) do
      for _, x in ipairs(e[key] or {}) do expr(x) end
    end
  end
  local function stat(s)
    visit(s)
    for _, key in ipairs({ "condition", "first", "last", "step", "e" }) do expr(s[key]) end
    for _, key in ipairs({ "values", "targets", "conditions" }) do
      for _, x in ipairs(s[key] or {}) do expr(x) end
    end
    for _, b in ipairs(s.blocks or {}) do for _, x in ipairs(b) do stat(x) end end
    for _, key in ipairs({ "body", "otherwise" }) do
      for _, x in ipairs(s[key] or {}) do stat(x) end
    end
  end
  for _, s in ipairs(list) do stat(s) end
end

local textKinds = { string = true }
local textCalls = { tostring = true, ["string.char"] = true }
local textMethods = { sub = true, upper = true }

-- Whether an expression always gives a text (`texts`: names that do).
local function isText(e, texts)
  if textKinds[e.k] then return true end
  if e.k == "binary" and e.op == ".." then return true end
  if e.k == "call" then return textCalls[e.fn] or false end
  if e.k == "method" then return textMethods[e.method] or false end
  if e.k == "name" then return texts[e.name] or false end
  return false
end

-- The names of a function that are only ever given texts.
local function textNames(body, params)
  local assigned = {}
  walk(body, function(s)
    local pairsOf = {}
    if s.k == "local" then for i, n in ipairs(s.names) do pairsOf[#pairsOf + 1] = { n, s.values[i] } end end
    if s.k == "assign" then
      for i, t in ipairs(s.targets) do
        if t.k == "name" then pairsOf[#pairsOf + 1] = { t.name, s.values[i] } end
      end
    end
    if s.k == "for" then pairsOf[#pairsOf + 1] = { s.var, { k = "number" } } end
    for _, p in ipairs(pairsOf) do
      assigned[p[1]] = assigned[p[1]] or {}
      table.insert(assigned[p[1]], p[2] or { k = "nil" })
    end
  end)
  local texts = {}
  for n in pairs(assigned) do texts[n] = not params[n] end
  local changed = true
  while changed do
    changed = false
    for n, values in pairs(assigned) do
      if texts[n] then
        for _, v in ipairs(values) do
          if not isText(v, texts) then texts[n] = false changed = true break end
        end
      end
    end
  end
  return texts
end

-- Where a name lives: "local", "argument" or "global".
local function place_of(name)
  if fn.params[name] and not fn.copied[name] then return "argument" end
  if fn.locals[name] or fn.copied[name] then return "local" end
  if globals[name] then return "global" end
  fail("unknown name " .. name)
end

local function reference(name)
  local where = place_of(name)
  if where == "local" then return "local." .. name end
  if where == "global" then return (general and "self." or "global.") .. name end
  fail("a parameter used as a table must be copied: " .. name)
end

-- Builtins that library calls map to.
local builtins = {
  print = "show_debug_message", tostring = "string", tonumber = "real", ["os.getenv"] = "environment_get_variable",
  ["math.sqrt"] = "sqrt", ["math.floor"] = "floor", ["math.abs"] = "abs", ["string.char"] = "chr",
}

local compile -- (e) -> the slot type it leaves: "i", "d", "v", "s" or "b"
local folded

-- Leaves the expression on the stack as a value.
local function value(e)
  local t = compile(e)
  if t ~= "v" then emit("conv." .. t .. ".v") end
end

-- Leaves the expression on the stack as an int32 (an array index); the
-- general form computes it as a value and converts that.
local function int32(e)
  if general and folded(e).k ~= "number" then
    value(e)
    emit("conv.v.i")
    return
  end
  local t = compile(e)
  if t ~= "i" then emit("conv." .. t .. ".i") end
end

local function call(name, args)
  for i = #args, 1, -1 do value(args[i]) end
  emit("call.i " .. name .. " " .. #args)
  return "v"
end

function folded(e)
  if e.k == "binary" and e.l.k == "number" and e.r.k == "number" then
    local ops = {
      ["+"] = function(a, b) return a + b end, ["-"] = function(a, b) return a - b end,
      ["*"] = function(a, b) return a * b end, ["/"] = function(a, b) return a / b end,
      ["//"] = function(a, b) return a // b end, ["%"] = function(a, b) return a % b end,
    }
    if ops[e.op] then
      local v = ops[e.op](e.l.v, e.r.v)
      return { k = "number", v = v, integer = math.type(v) == "integer" }
    end
  end
  if e.k == "unary" and e.op == "-" and e.e.k == "number" then
    return { k = "number", v = -e.e.v, integer = e.e.integer }
  end
  return e
end

local arithmetic = { ["+"] = "add", ["-"] = "sub", ["*"] = "mul", ["/"] = "div", ["%"] = "mod", ["//"] = "rem",
  ["&"] = "and", ["|"] = "or", ["~"] = "xor", ["<<"] = "shl", [">>"] = "shr" }
local comparisons = { ["<"] = "lt", ["<="] = "le", ["=="] = "eq", ["~="] = "ne", [">="] = "ge", [">"] = "gt" }

-- A text operand of "..": numbers go through string().
local function text(e)
  if isText(e, fn.texts) then return compile(e) end
  if e.k == "number" then
    emit(string.format('push.s "%s"', tostring(e.v)))
    return "s"
  end
  return call("string", { e })
end

function compile(e)
  e = folded(e)
  if e.k == "number" then
    if e.integer and e.v >= -32768 and e.v <= 32767 then emit((general and "push.e " or "push.i.e ") .. e.v) return "i" end
    if e.integer and e.v >= -2147483648 and e.v <= 2147483647 then emit("push.i " .. e.v) return "i" end
    emit(string.format("push.d %.17g", e.v))
    return "d"
  end
  if e.k == "string" then
    emit('push.s "' .. e.v .. '"')
    return "s"
  end
  if e.k == "bool" then
    emit("push.i.e " .. (e.v and 1 or 0))
    return "i"
  end
  if e.k == "name" then
    local where = place_of(e.name)
    if general and where ~= "argument" then emit("push.v " .. reference(e.name))
    elseif where == "local" then emit("push.l.v local." .. e.name)
    elseif where == "global" then emit("push.g.v global." .. e.name)
    else emit("push.b.v self.argument" .. fn.params[e.name]) end
    return "v"
  end
  if e.k == "index" then
    int32(e.index)
    emit("push.v " .. reference(e.name) .. "[]")
    return "v"
  end
  if e.k == "call" then
    if functions[e.fn] then return call(e.fn, e.args) end
    return call(builtins[e.fn] or fail("no built-in for " .. e.fn), e.args)
  end
  if e.k == "method" then
    local o, a = e.object, e.args
    if e.method == "sub" then
      -- s:sub(i, j) is string_copy(s, i, j - i + 1).
      return call("string_copy", { o, a[1], { k = "binary", op = "+", l = { k = "binary", op = "-", l = a[2], r = a[1] },
        r = { k = "number", v = 1, integer = true } } })
    end
    if e.method == "byte" then return call("string_byte_at", { o, a[1] }) end
    if e.method == "upper" then return call("string_upper", { o }) end
    -- s:find(p, 1, true), a plain search from the start, is string_pos(p, s).
    if e.method == "find" then return call("string_pos", { a[1], o }) end
    fail("no built-in for the method " .. e.method)
  end
  if e.k == "unary" then
    if e.op == "#" then return call("string_length", { e.e }) end
    if e.op == "-" then
      local t = compile(e.e)
      emit("neg." .. t)
      return t
    end
    fail("'not' outside a condition")
  end
  if e.k == "binary" then
    if e.op == ".." then
      local lt = text(e.l)
      local rt = text(e.r)
      emit("add." .. rt .. "." .. lt)
      return (lt == "v" or rt == "v") and "v" or "s"
    end
    if comparisons[e.op] then
      local lt = compile(e.l)
      local rt = compile(e.r)
      emit("set." .. rt .. "." .. lt .. " " .. comparisons[e.op])
      return "b"
    end
    local op = arithmetic[e.op] or fail("operator " .. e.op .. " outside a condition")
    if general and e.step == nil then
      -- Typed constants converted before the operation.
      value(e.l)
      value(e.r)
      emit(op .. ".v.v")
      return "v"
    end
    local lt = compile(e.l)
    local rt = compile(e.r)
    emit(op .. "." .. rt .. "." .. lt)
    if lt == "v" or rt == "v" then return "v" end
    if lt == "d" or rt == "d" then return "d" end
    return "i"
  end
  fail("cannot compile a " .. e.k .. " here")
end

local jumpIfFalse
local function jumpIfTrue(e, label)
  if e.k == "unary" and e.op == "not" then return jumpIfFalse(e.e, label) end
  if e.k == "binary" and e.op == "or" then
    jumpIfTrue(e.l, label)
    return jumpIfTrue(e.r, label)
  end
  if e.k == "binary" and e.op == "and" then
    local skip = newLabel()
    jumpIfFalse(e.l, skip)
    jumpIfTrue(e.r, label)
    return place(skip)
  end
  local t = compile(e)
  if t ~= "b" then emit("conv." .. t .. ".b") end
  emit("bt " .. label)
end

function jumpIfFalse(e, label)
  if e.k == "unary" and e.op == "not" then return jumpIfTrue(e.e, label) end
  if e.k == "binary" and e.op == "and" then
    jumpIfFalse(e.l, label)
    return jumpIfFalse(e.r, label)
  end
  if e.k == "binary" and e.op == "or" then
    local pass = newLabel()
    jumpIfTrue(e.l, pass)
    jumpIfFalse(e.r, label)
    return place(pass)
  end
  local t = compile(e)
  if t ~= "b" then emit("conv." .. t .. ".b") end
  emit("bf " .. label)
end

-- Stores the value on top into a name or, with `index` compiled after the
-- value, into a table element.
local function store(target, t)
  if target.k == "name" then
    if general and t ~= "v" then
      emit("conv." .. t .. ".v")
      t = "v"
    end
    emit("pop.v." .. t .. " " .. reference(target.name))
  else
    if t ~= "v" then emit("conv." .. t .. ".v") end
    int32(target.index)
    emit("pop.v.v " .. reference(target.name) .. "[]")
  end
end

-- Builds a table in a name: the elements stored one by one (the first store
-- makes the array).
local function storeTable(name, items)
  emit("push.i.e 0")
  store({ k = "name", name = name }, "i")
  for i, item in ipairs(items) do
    value(item)
    int32({ k = "number", v = i, integer = true })
    emit("pop.v.v " .. reference(name) .. "[]")
  end
end

local statements
local loopEnds = {}

local function assign(targets, values)
  if #targets == 1 and values[1] and values[1].k == "table" then
    return storeTable(targets[1].name, values[1].items)
  end
  if #targets == 1 then
    return store(targets[1], compile(values[1]))
  end
  -- local a, b = {}, {}: each name makes its own table.
  if values[1] and values[1].k == "table" then
    for i = 1, #targets do storeTable(targets[i].name, (values[i] or fail("a table for each name")).items) end
    return
  end
  for i = 1, #targets do
    if targets[i].k ~= "name" then fail("only names take several values at once") end
    value(values[i])
  end
  for i = #targets, 1, -1 do store(targets[i], "v") end
end

local function statement_code(s)
  if s.k == "local" then
    if #s.values == 0 then return end
    local targets = {}
    for i, n in ipairs(s.names) do targets[i] = { k = "name", name = n } end
    return assign(targets, s.values)
  end
  if s.k == "assign" then return assign(s.targets, s.values) end
  if s.k == "call" then
    compile(s.e)
    emit("popz.v")
    return
  end
  if s.k == "if" then
    local done = newLabel()
    for i, condition in ipairs(s.conditions) do
      local nextCase = newLabel()
      jumpIfFalse(condition, nextCase)
      statements(s.blocks[i])
      emit("b " .. done)
      place(nextCase)
    end
    if s.otherwise then statements(s.otherwise) end
    place(done)
    return
  end
  if s.k == "while" then
    local top, done = newLabel(), newLabel()
    place(top)
    if not (s.condition.k == "bool" and s.condition.v) then jumpIfFalse(s.condition, done) end
    loopEnds[#loopEnds + 1] = done
    statements(s.body)
    loopEnds[#loopEnds] = nil
    emit("b " .. top)
    place(done)
    return
  end
  if s.k == "for" then
    -- for v = first, last, step: a counted loop over the local; a limit that
    -- is not a constant or a name is kept in a local of its own.
    local step = folded(s.step)
    if step.k ~= "number" then fail("a for loop's step must be a constant") end
    local var = { k = "name", name = s.var }
    store(var, compile(s.first))
    local last = folded(s.last)
    if last.k ~= "number" and last.k ~= "name" then
      fn.limits = fn.limits + 1
      local limit = "for_limit" .. fn.limits
      fn.locals[limit] = true
      store({ k = "name", name = limit }, compile(last))
      last = { k = "name", name = limit }
    end
    local top, done = newLabel(), newLabel()
    place(top)
    jumpIfFalse({ k = "binary", op = step.v > 0 and "<=" or ">=", l = var, r = last }, done)
    loopEnds[#loopEnds + 1] = done
    statements(s.body)
    loopEnds[#loopEnds] = nil
    store(var, compile({ k = "binary", op = "+", l = var, r = step, step = true }))
    emit("b " .. top)
    place(done)
    return
  end
  if s.k == "return" then
    if #s.values == 0 then
      emit("push.i.e 0")
      emit("conv.i.v")
    else
      value(s.values[1])
    end
    emit("ret.v")
    return
  end
  if s.k == "break" then
    emit("b " .. (loopEnds[#loopEnds] or fail("break outside a loop")))
    return
  end
  if s.k == "do" then return statements(s.body) end
  fail("cannot compile a " .. s.k .. " statement")
end

function statements(list)
  for _, s in ipairs(list) do statement_code(s) end
end

-- A function's locals, and the parameters it must copy into locals.
local function scope(body, paramList)
  local f = { params = {}, copied = {}, locals = {}, limits = 0 }
  for i, p in ipairs(paramList) do f.params[p] = i - 1 end
  walk(body, function(s)
    if s.k == "local" then for _, n in ipairs(s.names) do f.locals[n] = true end end
    if s.k == "for" then f.locals[s.var] = true end
    if s.k == "assign" then
      for _, t in ipairs(s.targets) do
        if f.params[t.name] then f.copied[t.name] = true end
      end
    end
    if s.k == "index" and f.params[s.name] then f.copied[s.name] = true end
  end)
  f.texts = textNames(body, f.params)
  return f
end

local entries = {}
local function entry(name, body, paramList)
  out = {}
  fn = scope(body, paramList)
  if name == "main" then
    -- The main chunk's locals are the globals.
    for n in pairs(fn.locals) do globals[n] = true end
    fn.locals = {}
  end
  for p in pairs(fn.copied) do
    emit("push.b.v self.argument" .. fn.params[p])
    emit("pop.v.v local." .. p)
  end
  statements(body)
  if name == "main" then emit("exit.i") end
  local count = 0
  for _ in pairs(fn.locals) do count = count + 1 end
  for _ in pairs(fn.copied) do count = count + 1 end
  entries[#entries + 1] = string.format(".code %s args=%d locals=%d\n%s\n", name, #paramList, count,
    table.concat(out, "\n"))
end

local main = {}
for _, s in ipairs(chunk) do
  if s.k == "function" then entry(s.name, s.body, s.params) else main[#main + 1] = s end
end
entry("main", main, {})

local argumentNames = {}
for i = 0, 15 do argumentNames[#argumentNames + 1] = "argument" .. i end
io.write(".builtin " .. table.concat(argumentNames, " ") .. "\n")
io.write(table.concat(entries))
