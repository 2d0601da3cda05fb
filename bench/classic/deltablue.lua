-- A constraint solver after DeltaBlue (Freeman-Benson and Maloney): one-way
-- equality and scale constraints between variables, each with a strength,
-- satisfied incrementally by walkabout strengths; a stronger edit overrides
-- a weaker stay and the chain is planned, then the plan is run for a
-- hundred input values. Variables and constraints are records in rows of
-- tables indexed by id (0 is none); a variable's constraints are kept in
-- slots of eight. Strengths: 0 required .. 6 weakest, lower is stronger.
local v_value, v_walk, v_stay, v_by, v_mark, v_count, v_cons = {}, {}, {}, {}, {}, {}, {}
local c_kind, c_strength, c_a, c_b, c_dir, c_scale, c_offset = {}, {}, {}, {}, {}, {}, {}
local variables, constraints, marks = 0, 0, 0
local todo, plan = {}, {}
local KIND_STAY, KIND_EDIT, KIND_EQUAL, KIND_SCALE = 1, 2, 3, 4
local NONE, FORWARD, BACKWARD = 0, 1, 2

local function variable(value)
  variables = variables + 1
  local v = variables
  v_value[v] = value
  v_walk[v] = 6
  v_stay[v] = 1
  v_by[v] = 0
  v_mark[v] = 0
  v_count[v] = 0
  return v
end

local function output(c)
  if c_dir[c] == BACKWARD then return c_a[c] end
  return c_b[c]
end

local function input(c)
  if c_dir[c] == BACKWARD then return c_b[c] end
  return c_a[c]
end

local function attach(v, c)
  v_count[v] = v_count[v] + 1
  v_cons[(v - 1) * 8 + v_count[v]] = c
end

-- Picks the direction of constraint c under the mark: NONE when it cannot
-- be satisfied.
local function choose(c, mark)
  local a, b, s = c_a[c], c_b[c], c_strength[c]
  if c_kind[c] <= KIND_EDIT then
    if v_mark[b] ~= mark and s < v_walk[b] then return FORWARD end
    return NONE
  end
  if v_mark[a] == mark then
    if v_mark[b] ~= mark and s < v_walk[b] then return FORWARD end
    return NONE
  end
  if v_mark[b] == mark then
    if s < v_walk[a] then return BACKWARD end
    return NONE
  end
  if v_walk[a] > v_walk[b] then
    if s < v_walk[a] then return BACKWARD end
    return NONE
  end
  if s < v_walk[b] then return FORWARD end
  return NONE
end

-- Sets the output of constraint c from its input, with its walkabout
-- strength and stay flag.
local function recalculate(c)
  local out = output(c)
  local kind = c_kind[c]
  if kind <= KIND_EDIT then
    v_walk[out] = c_strength[c]
    v_stay[out] = 1
    if kind == KIND_EDIT then v_stay[out] = 0 end
    return
  end
  local from = input(c)
  local walk = v_walk[from]
  if c_strength[c] > walk then walk = c_strength[c] end
  v_walk[out] = walk
  v_stay[out] = v_stay[from]
  if kind == KIND_EQUAL then
    v_value[out] = v_value[from]
  elseif c_dir[c] == FORWARD then
    v_value[out] = v_value[from] * c_scale[c] + c_offset[c]
  else
    v_value[out] = (v_value[from] - c_offset[c]) / c_scale[c]
  end
end

-- Recalculates from constraint c downstream through the constraints that
-- read what it determines.
local function propagate(c, mark)
  local n = 1
  todo[1] = c
  while n > 0 do
    local d = todo[n]
    n = n - 1
    recalculate(d)
    local out = output(d)
    for k = 1, v_count[out] do
      local e = v_cons[(out - 1) * 8 + k]
      if e ~= d and c_dir[e] ~= NONE and c_kind[e] > KIND_EDIT and input(e) == out then
        n = n + 1
        todo[n] = e
      end
    end
  end
end

-- Satisfies constraint c if it can: the constraint it overrides (0 none).
local function satisfy(c, mark)
  local dir = choose(c, mark)
  c_dir[c] = dir
  if dir == NONE then return 0 end
  if c_kind[c] > KIND_EDIT then v_mark[input(c)] = mark end
  local out = output(c)
  local overridden = v_by[out]
  if overridden ~= 0 then c_dir[overridden] = NONE end
  v_by[out] = c
  propagate(c, mark)
  v_mark[out] = mark
  return overridden
end

local function add(kind, strength, a, b, scale, offset)
  constraints = constraints + 1
  local c = constraints
  c_kind[c] = kind
  c_strength[c] = strength
  c_a[c] = a
  c_b[c] = b
  c_dir[c] = NONE
  c_scale[c] = scale
  c_offset[c] = offset
  attach(b, c)
  if kind > KIND_EDIT then attach(a, c) end
  marks = marks + 1
  local overridden = satisfy(c, marks)
  while overridden ~= 0 do overridden = satisfy(overridden, marks) end
  return c
end

-- The plan: the constraints in the order that carries the edit at c
-- downstream (each reached once, as the chain is a tree).
local function makePlan(c)
  local n, count = 1, 0
  todo[1] = c
  while n > 0 do
    local d = todo[n]
    n = n - 1
    count = count + 1
    plan[count] = d
    local out = output(d)
    for k = 1, v_count[out] do
      local e = v_cons[(out - 1) * 8 + k]
      if e ~= d and c_dir[e] ~= NONE and c_kind[e] > KIND_EDIT and input(e) == out then
        n = n + 1
        todo[n] = e
      end
    end
  end
  return count
end

-- A chain of n variables joined by required equalities (every fourth an
-- offset), a stay on the first; an edit on the first overrides the stay;
-- then the plan carries a hundred values down the chain.
local function chain(n)
  variables, constraints = 0, 0
  local first = variable(0)
  local prev = first
  for i = 2, n do
    local v = variable(0)
    if i % 4 == 0 then
      add(KIND_SCALE, 0, prev, v, 1, i % 7)
    else
      add(KIND_EQUAL, 0, prev, v, 1, 0)
    end
    prev = v
  end
  add(KIND_STAY, 3, 0, first, 1, 0)
  local edit = add(KIND_EDIT, 2, 0, first, 1, 0)
  local steps = makePlan(edit)
  local total = 0
  for value = 1, 100 do
    v_value[first] = value
    for k = 2, steps do recalculate(plan[k]) end
    total = (total + v_value[prev] % 1000000) % 1000000007
  end
  return total + steps
end

local function bench()
  local total = 0
  for i = 1, 8 do total = total + chain(2000) end
  return total
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
