-- Martin Richards' operating-system simulation (after "Are We Fast Yet"'s
-- Richards and the original): six tasks (idle, worker, two handlers, two
-- devices) exchanging packets through a scheduler, 10,000 idle turns. Task
-- and packet records are rows of tables indexed by task id and packet
-- number (0 is no record). The queued packets and holds are checked by
-- their published counts, 23,246 and 9,297; a run makes fifteen simulations.
local t_link = {}
local t_pri = {}
local t_wkq = {}
local t_state = {}
local t_fn = {}
local t_v1 = {}
local t_v2 = {}
local p_link = {}
local p_id = {}
local p_kind = {}
local p_a1 = {}
local p_a2 = {}
local taskList, tcb, taskId, v1, v2, queued, held, packets = 0, 0, 0, 0, 0, 0, 0, 0

-- Task states: bit 1 a packet waits, bit 2 waiting, bit 4 held.
local RUN, WAIT, WAIT_PACKET = 0, 2, 3
local IDLE, WORK, HANDLER_A, HANDLER_B, DEVICE_A, DEVICE_B = 1, 2, 3, 4, 5, 6
local KIND_DEVICE, KIND_WORK = 1000, 1001

local function createTask(id, pri, wkq, state, fn, a, b)
  t_link[id] = taskList
  t_pri[id] = pri
  t_wkq[id] = wkq
  t_state[id] = state
  t_fn[id] = fn
  t_v1[id] = a
  t_v2[id] = b
  taskList = id
end

local function packet(link, id, kind)
  packets = packets + 1
  local p = packets
  p_link[p] = link
  p_id[p] = id
  p_kind[p] = kind
  p_a1[p] = 0
  for i = 1, 4 do p_a2[(p - 1) * 4 + i] = 0 end
  return p
end

-- The list starting at `head` with the packet added at its end.
local function append(p, head)
  p_link[p] = 0
  if head == 0 then return p end
  local q = head
  while p_link[q] ~= 0 do q = p_link[q] end
  p_link[q] = p
  return head
end

local function waitTask()
  t_state[tcb] = t_state[tcb] | 2
  return tcb
end

local function holdSelf()
  held = held + 1
  t_state[tcb] = t_state[tcb] | 4
  return t_link[tcb]
end

local function release(id)
  t_state[id] = t_state[id] & 65531
  if t_pri[id] > t_pri[tcb] then return id end
  return tcb
end

local function queuePacket(p)
  local t = p_id[p]
  queued = queued + 1
  p_link[p] = 0
  p_id[p] = taskId
  if t_wkq[t] == 0 then
    t_wkq[t] = p
    t_state[t] = t_state[t] | 1
    if t_pri[t] > t_pri[tcb] then return t end
  else
    t_wkq[t] = append(p, t_wkq[t])
  end
  return tcb
end

local function idleFn(p)
  v2 = v2 - 1
  if v2 == 0 then return holdSelf() end
  if v1 & 1 == 0 then
    v1 = (v1 >> 1) & 32767
    return release(DEVICE_A)
  end
  v1 = ((v1 >> 1) & 32767) ~ 53256
  return release(DEVICE_B)
end

local function workFn(p)
  if p == 0 then return waitTask() end
  v1 = HANDLER_A + HANDLER_B - v1
  p_id[p] = v1
  p_a1[p] = 0
  for i = 1, 4 do
    v2 = v2 + 1
    if v2 > 26 then v2 = 1 end
    p_a2[(p - 1) * 4 + i] = v2
  end
  return queuePacket(p)
end

local function handlerFn(p)
  if p ~= 0 then
    if p_kind[p] == KIND_WORK then v1 = append(p, v1) else v2 = append(p, v2) end
  end
  if v1 ~= 0 then
    local w = v1
    local count = p_a1[w]
    if count > 3 then
      v1 = p_link[v1]
      return queuePacket(w)
    end
    if v2 ~= 0 then
      local d = v2
      v2 = p_link[v2]
      p_a1[d] = p_a2[(w - 1) * 4 + count + 1]
      p_a1[w] = count + 1
      return queuePacket(d)
    end
  end
  return waitTask()
end

local function deviceFn(p)
  if p == 0 then
    if v1 == 0 then return waitTask() end
    local q = v1
    v1 = 0
    return queuePacket(q)
  end
  v1 = p
  return holdSelf()
end

local function schedule()
  while tcb ~= 0 do
    local p = 0
    local state = t_state[tcb]
    if state == WAIT_PACKET then
      p = t_wkq[tcb]
      t_wkq[tcb] = p_link[p]
      if t_wkq[tcb] == 0 then t_state[tcb] = RUN else t_state[tcb] = 1 end
      state = RUN
    end
    if state <= 1 then
      taskId = tcb
      v1 = t_v1[tcb]
      v2 = t_v2[tcb]
      local fn = t_fn[tcb]
      local next
      if fn == IDLE then next = idleFn(p)
      elseif fn == WORK then next = workFn(p)
      elseif fn == HANDLER_A then next = handlerFn(p)
      else next = deviceFn(p) end
      t_v1[tcb] = v1
      t_v2[tcb] = v2
      tcb = next
    else
      tcb = t_link[tcb]
    end
  end
end

local function richards()
  taskList, packets, queued, held = 0, 0, 0, 0
  createTask(IDLE, 0, 0, RUN, IDLE, 1, 10000)
  local wkq = packet(0, 0, KIND_WORK)
  wkq = packet(wkq, 0, KIND_WORK)
  createTask(WORK, 1000, wkq, WAIT_PACKET, WORK, HANDLER_A, 0)
  wkq = packet(0, DEVICE_A, KIND_DEVICE)
  wkq = packet(wkq, DEVICE_A, KIND_DEVICE)
  wkq = packet(wkq, DEVICE_A, KIND_DEVICE)
  createTask(HANDLER_A, 2000, wkq, WAIT_PACKET, HANDLER_A, 0, 0)
  wkq = packet(0, DEVICE_B, KIND_DEVICE)
  wkq = packet(wkq, DEVICE_B, KIND_DEVICE)
  wkq = packet(wkq, DEVICE_B, KIND_DEVICE)
  createTask(HANDLER_B, 3000, wkq, WAIT_PACKET, HANDLER_A, 0, 0)
  createTask(DEVICE_A, 4000, 0, WAIT, DEVICE_A, 0, 0)
  createTask(DEVICE_B, 5000, 0, WAIT, DEVICE_A, 0, 0)
  tcb = taskList
  schedule()
  return queued * 100000 + held
end

local function bench()
  local result = 0
  for i = 1, 15 do result = richards() end
  return result
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
